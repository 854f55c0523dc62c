// The tests' wait for a condition: it sleeps between events, so a suite
// waiting on a simulator leaves the cores to the simulator and to the suites
// running beside it, and it still sees what changes without an event.
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

TEST(WaitUntil, SleepsBetweenEventsAndSeesWhatChangesWithoutOne)
{
    struct Case {
        const char *what;
        bool byEvent; // set by a timer of this thread, or by another thread without an event
    } cases[] = {{"timer of this thread", true}, {"flag of another thread", false}};
    for (const Case &c : cases) {
        std::atomic<bool> set{false};
        std::thread other;
        if (c.byEvent)
            QTimer::singleShot(400, [&] { set = true; });
        else
            other = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                set = true;
            });
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuMs();
        const bool seen = yd::test::waitUntil([&] { return set.load(); }, 20000);
        const double cpu = threadCpuMs() - cpu0;
        const qint64 waited = wall.elapsed();
        if (other.joinable())
            other.join();
        EXPECT_TRUE(seen) << c.what;
        EXPECT_GE(waited, 390) << c.what;
        // The condition is looked at every millisecond: the wait ends soon
        // after it holds (the limit leaves room for a loaded machine).
        EXPECT_LT(waited, 5000) << c.what;
        // A spinning wait takes all of its 400 ms (or what a loaded core gives it).
        EXPECT_LT(cpu, 0.2 * waited) << c.what << ": " << cpu << " ms of CPU in " << waited << " ms";
    }
}

// Under a longer tick a condition no event announces is looked at that much
// less often and is still seen; the tick ends with its scope.
TEST(WaitUntil, ALongerTickLooksLessOftenAndEndsWithItsScope)
{
    // How often a wait of 300 ms looks at a flag another thread sets.
    const auto looks = [] {
        std::atomic<bool> set{false};
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            set = true;
        });
        int n = 0;
        QElapsedTimer wall;
        wall.start();
        const bool seen = yd::test::waitUntil([&] { ++n; return set.load(); }, 20000);
        const qint64 waited = wall.elapsed();
        other.join();
        EXPECT_TRUE(seen);
        EXPECT_LT(waited, 5000);
        return n;
    };
    int slow = 0;
    {
        yd::test::WaitTick tick(30);
        slow = looks();
    }
    const int fast = looks();
    // Ten ticks of 30 ms, each looked at twice (before and after the posted
    // events); the 1 ms tick of a loaded machine still looks far more often.
    EXPECT_LE(slow, 40);
    EXPECT_GT(fast, 3 * slow) << slow << " looks under the 30 ms tick";
}

// A costly condition is asked at most every `everyMs`; what holds when the
// limit comes is still seen, though the last asking was skipped.
TEST(WaitUntil, ACostlyConditionIsAskedSeldomAndOnceMoreAtTheLimit)
{
    struct Case {
        const char *what;
        int setAfterMs; // when another thread sets the flag; -1 never
        int everyMs;
        bool seen;
        int maxAsks;
    } cases[] = {
        {"set between two askings, none due before the limit", 100, 100000, true, 2},
        {"never set", -1, 100000, false, 2},
        {"set early, asked again in time", 50, 20, true, 40},
    };
    for (const Case &c : cases) {
        std::atomic<bool> set{false};
        std::thread other;
        if (c.setAfterMs >= 0)
            other = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.setAfterMs));
                set = true;
            });
        int asks = 0;
        const bool seen = yd::test::waitUntilAsking([&] { ++asks; return set.load(); }, c.everyMs, 400);
        if (other.joinable())
            other.join();
        EXPECT_EQ(seen, c.seen) << c.what;
        EXPECT_GE(asks, 1) << c.what;
        EXPECT_LE(asks, c.maxAsks) << c.what;
    }
}

TEST(WaitUntil, EndsAtItsLimitInAThreadWithoutAnEventLoop)
{
    bool seen = true;
    qint64 waited = 0;
    std::thread t([&] {
        QElapsedTimer wall;
        wall.start();
        seen = yd::test::waitUntil([] { return false; }, 200);
        waited = wall.elapsed();
    });
    t.join();
    EXPECT_FALSE(seen);
    EXPECT_GE(waited, 200);
    EXPECT_LT(waited, 5000);
}

} // namespace
