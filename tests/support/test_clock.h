#pragma once
// Clocks for tests that need "today" to be a given day.

#include "yd_clock.h"

#include <QDate>

namespace yd::test {

// A clock whose today is `day` (from noon on, then running with real time,
// so that time-outs still fire); install it with yd::ScopedClock. One clock
// per day, never destroyed: device threads may still ask the clock after a
// test has put the system clock back.
yd::ShiftedClock &clockOn(const QDate &day);

} // namespace yd::test
