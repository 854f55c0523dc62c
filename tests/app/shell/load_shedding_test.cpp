// Load shedding closes live video only after the overload lasted more than
// four seconds; the disk-full toast repeats at most every twelve seconds.

#include "load_shedding.h"
#include "yd_clock.h"
#include "ydlocaldiskinfo.h"

#include <gtest/gtest.h>

namespace {

class Shedding : public ::testing::Test {
protected:
    void SetUp() override
    {
        shedder.setCells({[this] { return single; },
                          [this] {
                              const int n = opening;
                              opening = 0;
                              return n;
                          },
                          [this] {
                              if (open == 0)
                                  return false;
                              --open;
                              return true;
                          }});
    }
    // A report `at` seconds after the start.
    int reportAt(int at, int cpu, int gpu = 10)
    {
        clock.advance(qint64(at) * 1000 - now);
        now = qint64(at) * 1000;
        return shedder.report(cpu, gpu, 85, [this](int t) { toasts << t; });
    }
    yd::ManualClock clock;
    yd::ScopedClock guard{clock};
    qint64 now = 0;
    LoadShedder shedder;
    bool single = false;
    int opening = 0;
    int open = 3;
    QList<int> toasts;
};

TEST_F(Shedding, OneCellGoesAfterMoreThanFourSeconds)
{
    EXPECT_EQ(reportAt(0, 90), 0);
    EXPECT_EQ(reportAt(3, 90), 0);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(reportAt(6, 90), 1);
    EXPECT_EQ(open, 2);
    EXPECT_EQ(toasts, QList<int>{LoadShedder::kShedText});
    // The next high report only starts the clock again.
    EXPECT_EQ(reportAt(7, 90), 0);
    EXPECT_EQ(reportAt(11, 90), 0);   // 4 s: not yet
    EXPECT_EQ(reportAt(12, 10, 95), 1);   // the GPU counts as well
}

TEST_F(Shedding, ALowReportResetsTheClock)
{
    reportAt(0, 90);
    reportAt(3, 50);
    EXPECT_EQ(reportAt(6, 90), 0);
    EXPECT_EQ(reportAt(9, 90), 0);
    EXPECT_EQ(reportAt(11, 90), 1);
}

TEST_F(Shedding, HalfOpenedCellsGoAllAtOnceAndOneMaximisedCellStays)
{
    opening = 2;
    reportAt(0, 99);
    EXPECT_EQ(reportAt(5, 99), 3);   // both opening, and the last open one
    EXPECT_EQ(toasts.size(), 2);
    single = true;
    reportAt(6, 99);
    EXPECT_EQ(reportAt(20, 99), 0);
    EXPECT_EQ(open, 2);
    // Nothing open and nothing opening: no toast.
    single = false;
    open = 0;
    toasts.clear();
    reportAt(21, 99);
    EXPECT_EQ(reportAt(30, 99), 0);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST(DiskFull, ToastsAtLeastTwelveSecondsApart)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    DiskFullNotice notice;
    EXPECT_EQ(notice.report("D:/records", "disk is full"), "D disk is full");
    clock.advance(5000);
    EXPECT_EQ(notice.report("D:/records", "disk is full"), QString());
    clock.advance(6000);   // 11 s
    EXPECT_EQ(notice.report("E:/x", "disk is full"), QString());
    clock.advance(1000);   // 12 s
    EXPECT_EQ(notice.report("E:/x", "disk is full"), "E disk is full");
}

TEST(DiskFull, TheToastNamesTheDiskOfTheFolder)
{
    if (localdisk::driveRoot("/dev/shm/x") != "/dev/shm/")
        GTEST_SKIP() << "no filesystem of its own on /dev/shm here";
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    DiskFullNotice notice;
    // Every folder here starts with "/": the disk is the folder's mount point.
    EXPECT_EQ(notice.report("/dev/shm/pictures", "disk is full"), "/dev/shm/ disk is full");
}

} // namespace
