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

// A test that sets "today" still needs real time-outs: the shifted wall clock
// runs with the monotonic one, and a jump moves both by the same amount.
TEST(Clock, ShiftedClockRunsFromItsStartWithTheRealMonotonicTime)
{
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 59, 900));
    const qint64 before = yd::SystemClock().monotonicMs();
    yd::ShiftedClock clock(start);
    yd::ScopedClock guard(clock);
    const qint64 m0 = yd::Clock::instance().monotonicMs();
    clock.advance(200);
    const qint64 m1 = yd::Clock::instance().monotonicMs();
    const QDateTime t1 = yd::Clock::instance().now();
    const qint64 ran = yd::SystemClock().monotonicMs() - before;
    EXPECT_GE(m1 - m0, 200);
    EXPECT_LE(m1 - m0, 200 + ran);
    EXPECT_GE(t1, start.addMSecs(200));
    EXPECT_LE(t1, start.addMSecs(200 + ran));
    EXPECT_EQ(t1.date(), QDate(2027, 1, 1)) << "the jump crossed midnight";
}
