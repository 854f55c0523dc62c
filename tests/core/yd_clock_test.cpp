#include "yd_clock.h"

#include <gtest/gtest.h>

// A scheduler that measures its time-outs on the wall clock would stall or fire
// early when the date changes; the monotonic scale must not follow it.
TEST(Clock, ManualClockMonotonicIgnoresWallClockJumps)
{
    yd::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)));
    yd::ScopedClock guard(clock);
    const qint64 t0 = yd::Clock::instance().monotonicMs();
    clock.setWall(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    clock.advance(1500);
    EXPECT_EQ(yd::Clock::instance().monotonicMs() - t0, 1500);
    EXPECT_EQ(yd::Clock::instance().now(), QDateTime(QDate(2023, 1, 1), QTime(0, 0, 1, 500)));
}

TEST(Clock, SystemClockIsRestoredWhenGuardEnds)
{
    {
        yd::ManualClock clock;
        yd::ScopedClock guard(clock);
        EXPECT_EQ(&yd::Clock::instance(), &clock);
    }
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_GE(yd::Clock::instance().now(), before);
}
