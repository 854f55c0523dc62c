#pragma once
// The clock for cases of this program that move time by hand.

#include "yd_clock.h"

namespace yd::test {

// One clock for the whole program, its wall set to `start` for each case:
// the alarm worker's thread outlives every case and asks the process-wide
// clock for the day on its own timer, so a clock a case installs must not
// go with the case (the worker may be inside it when the case ends).
inline yd::ManualClock &alarmCaseClock(const QDateTime &start = QDateTime(QDate(2024, 1, 1), QTime(0, 0)))
{
    static auto *clock = new yd::ManualClock;
    clock->setWall(start);
    return *clock;
}

} // namespace yd::test
