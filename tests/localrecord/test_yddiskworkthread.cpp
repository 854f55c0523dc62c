// The background worker: posted jobs in order on its own thread, the periodic
// job and its day-change signal, stop and restart.

#include "yddiskworkthread.h"

#include "test_support.h"
#include "yd_clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using yd::test::waitUntil;

namespace {

// The wall clock is moved only from jobs that run on the worker thread, so the
// periodic job never reads it while the test writes it.
struct WorkerClock {
    yd::ManualClock clock{QDateTime(QDate(2026, 3, 9), QTime(23, 59, 58))};
    yd::ScopedClock scope{clock};
};

void setWallOn(ydDiskWorkThreadWrap &w, yd::ManualClock &c, const QDateTime &t)
{
    w.sendWork([&c, t] { c.setWall(t); });
}

} // namespace

TEST(DiskWorker, PostedJobsRunInOrderOnTheWorkerThreadOneAtATime)
{
    ydDiskWorkThreadWrap w;
    w.startWork(0, {}, false);
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> inside{0}, overlaps{0};
    std::atomic<bool> offGui{true};
    QThread *gui = QThread::currentThread();
    for (int i = 0; i < 200; ++i) {
        w.postWork([&, i] {
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            if (QThread::currentThread() == gui)
                offGui = false;
            std::lock_guard<std::mutex> l(m);
            order.push_back(i);
            inside.fetch_sub(1);
        });
    }
    w.postWork({}); // an empty job is allowed and does nothing
    ASSERT_TRUE(waitUntil([&] { std::lock_guard<std::mutex> l(m); return order.size() == 200; }));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_TRUE(offGui.load());
    EXPECT_FALSE(w.worker()->hasTimer());
}

TEST(DiskWorker, WithoutAPeriodNoTimerRunsAndNoDayChangeIsSignalled)
{
    WorkerClock wc;
    ydDiskWorkThreadWrap w;
    QSignalSpy day(&w, &ydDiskWorkThreadWrap::timeoutoneday);
    std::atomic<int> periodic{0};
    w.startWork(0, [&] { ++periodic; }, true);
    setWallOn(w, wc.clock, QDateTime(QDate(2026, 3, 12), QTime(8, 0)));
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(periodic.load(), 0);
    EXPECT_EQ(day.count(), 0);
    EXPECT_FALSE(w.worker()->hasTimer());
}

// Each row: the periodic job starts at 23:59:58 and ticks; the wall clock is
// moved between ticks. Expected: how many day-change signals each tick gave.
TEST(DiskWorker, DayChangeIsSignalledOnceForTheTickThatSeesANewDate)
{
    struct Row {
        const char *name;
        bool runAtStart;
        std::vector<QDateTime> wallBeforeTick; // one entry per tick
        std::vector<int> signalsAfterTick;
    };
    const QDate d(2026, 3, 9);
    const std::vector<Row> rows = {
        {"run at start: midnight passes between ticks", true,
         {QDateTime(d, QTime(23, 59, 59)), QDateTime(d.addDays(1), QTime(0, 0, 1)),
          QDateTime(d.addDays(1), QTime(0, 0, 4))},
         {0, 1, 1}},
        {"no run at start: the first tick only records the date", false,
         {QDateTime(d.addDays(1), QTime(0, 0, 1)), QDateTime(d.addDays(1), QTime(0, 0, 4))},
         {0, 0}},
        {"a clock set back gives nothing, the next day after that does", true,
         {QDateTime(d.addDays(-2), QTime(12, 0)), QDateTime(d.addDays(-1), QTime(0, 0, 1))},
         {0, 1}},
        {"a jump of several days is one change", true,
         {QDateTime(d.addDays(5), QTime(9, 0)), QDateTime(d.addDays(5), QTime(9, 0, 3))},
         {1, 1}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        WorkerClock wc;
        ydDiskWorkThreadWrap w;
        QSignalSpy day(&w, &ydDiskWorkThreadWrap::timeoutoneday);
        std::atomic<int> runs{0};
        // The period is long, so only the ticks this test drives happen; a
        // tick is the worker's own slot, reached through the worker's queue.
        w.startWork(3600 * 1000, [&] { ++runs; }, r.runAtStart);
        ASSERT_TRUE(waitUntil([&] { return w.worker()->hasTimer(); }));
        w.sendWork({}); // the run at start has finished
        EXPECT_EQ(runs.load(), r.runAtStart ? 1 : 0);
        for (size_t i = 0; i < r.wallBeforeTick.size(); ++i) {
            setWallOn(w, wc.clock, r.wallBeforeTick[i]);
            QMetaObject::invokeMethod(w.worker(), "timeOutWork", Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(day.count(), r.signalsAfterTick[i]) << "tick " << i;
        }
        EXPECT_EQ(runs.load(), int(r.wallBeforeTick.size()) + (r.runAtStart ? 1 : 0));
    }
}

TEST(DiskWorker, ThePeriodicJobRunsFirstAfterOnePeriodWithoutRunAtStart)
{
    ydDiskWorkThreadWrap w;
    std::atomic<int> runs{0};
    QElapsedTimer t;
    t.start();
    qint64 firstAt = -1;
    w.startWork(300, [&] { if (runs.fetch_add(1) == 0) firstAt = t.elapsed(); }, false);
    ASSERT_TRUE(waitUntil([&] { return runs.load() >= 2; }, 5000));
    EXPECT_GE(firstAt, 250); // a coarse timer may fire up to 5 % early
}

TEST(DiskWorker, AStopDropsThePeriodicJobButRunsWhatWasPostedBefore)
{
    ydDiskWorkThreadWrap w;
    std::atomic<int> periodic{0}, posted{0};
    w.startWork(20, [&] { ++periodic; }, true);
    ASSERT_TRUE(waitUntil([&] { return periodic.load() >= 2; }));
    w.postWork([&] { ++posted; });
    emit w.stopWorkSig();
    ASSERT_TRUE(waitUntil([&] { return !w.isRunning(); }));
    EXPECT_EQ(posted.load(), 1);
    const int atStop = periodic.load();
    // Posted after the stop: either ran before the end or waits for a start.
    w.postWork([&] { ++posted; });
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(periodic.load(), atStop);
    if (posted.load() == 1) {
        w.startWork(0, {}, false);
        EXPECT_TRUE(waitUntil([&] { return posted.load() == 2; }));
    }
    EXPECT_EQ(periodic.load(), atStop);
}

TEST(DiskWorker, RestartsAddNoSecondStartAndMakeAFreshTimer)
{
    ydDiskWorkThreadWrap w;
    std::atomic<int> runs{0};
    for (int round = 1; round <= 3; ++round) {
        w.startWork(3600 * 1000, [&] { ++runs; }, true);
        ASSERT_TRUE(waitUntil([&] { return runs.load() >= round; }));
        QThread::msleep(30);
        EXPECT_EQ(runs.load(), round) << "one run at start per start, round " << round;
        if (round == 2)
            w.exitThread(); // ended without a stop: the timer still goes with the thread
        else
            emit w.stopWorkSig();
        ASSERT_TRUE(waitUntil([&] { return !w.isRunning(); }));
        EXPECT_FALSE(w.worker()->hasTimer());
    }
}

TEST(DiskWorker, ARestartForPostedJobsAfterAPeriodicRunMakesNoTimer)
{
    ydDiskWorkThreadWrap w;
    std::atomic<int> periodic{0};
    w.startWork(3600 * 1000, [&] { ++periodic; }, true);
    ASSERT_TRUE(waitUntil([&] { return periodic.load() >= 1; }));
    emit w.stopWorkSig();
    ASSERT_TRUE(waitUntil([&] { return !w.isRunning(); }));
    // Started again the way callers revive an ended worker before posting.
    w.startWork(0, {}, false);
    std::atomic<bool> ran{false};
    w.postWork([&] { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_FALSE(w.worker()->hasTimer()) << "a timer of period 0 fires without pause";
    emit w.stopWorkSig();
    ASSERT_TRUE(waitUntil([&] { return !w.isRunning(); }));
}

TEST(DiskWorker, DestructionWithAPeriodicJobRunningJoinsQuietly)
{
    static std::atomic<int> warnings{0};
    warnings = 0;
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t == QtWarningMsg && m.contains("Timer"))
            ++warnings;
    });
    std::atomic<int> runs{0};
    {
        ydDiskWorkThreadWrap w;
        w.startWork(5, [&] { ++runs; }, true);
        ASSERT_TRUE(waitUntil([&] { return runs.load() >= 3; }));
    }
    const int after = runs.load();
    QThread::msleep(30);
    qInstallMessageHandler(old);
    EXPECT_EQ(runs.load(), after);
    EXPECT_EQ(warnings.load(), 0);
}
