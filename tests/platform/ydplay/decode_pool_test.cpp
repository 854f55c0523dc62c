// The shared decoding threads: as few as keep up with the work, more as soon
// as work waits past the lag, none left once the work is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "decode_pool.h"
#include "test_support.h"

namespace {

using namespace std::chrono;
using ydplay::DecodePool;
using yd::test::waitUntil;

// Work whose every turn takes `turn` (asleep, so that the figures do not
// hang on the machine's cores) and that has `left` turns to go; it notes the
// threads it ran on, how long each turn waited from its scheduling or its
// last turn, and whether two of its turns ever overlapped.
struct Work : ydplay::PooledWork {
  microseconds turn;
  std::atomic<int> left{0}, done{0}, overlaps{0};
  std::atomic<bool> inTurn{false};
  std::mutex m;
  std::set<std::thread::id> threads;
  steady_clock::time_point due;
  microseconds longestWait{0};

  explicit Work(microseconds t) : turn(t) {}
  void queued() {
    std::lock_guard<std::mutex> lock(m);
    due = steady_clock::now();
  }
  bool runTurn() override {
    if (inTurn.exchange(true)) ++overlaps;
    {
      std::lock_guard<std::mutex> lock(m);
      threads.insert(std::this_thread::get_id());
      longestWait = std::max(longestWait, duration_cast<microseconds>(steady_clock::now() - due));
    }
    std::this_thread::sleep_for(turn);
    ++done;
    const bool more = --left > 0;
    if (more) queued();
    inTurn = false;
    return more;
  }
};

std::set<std::thread::id> threadsOf(const std::vector<std::shared_ptr<Work>>& works) {
  std::set<std::thread::id> all;
  for (const auto& w : works) {
    std::lock_guard<std::mutex> lock(w->m);
    all.insert(w->threads.begin(), w->threads.end());
  }
  return all;
}

// `rounds` times, 40 ms apart, every stream brings a picture (one turn) at
// the same moment; the owner schedules its work only once the last turn is
// done.
void bringTogether(DecodePool& pool, const std::vector<std::shared_ptr<Work>>& works, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (const auto& w : works)
      if (w->left.load() == 0) {
        w->left = 1;
        w->queued();
        pool.schedule(w);
      }
    std::this_thread::sleep_for(milliseconds(40));
  }
}

// Eight streams, each bringing a picture every 40 ms that takes 1 ms, all at
// the same moment (a recorder sends its channels' pictures together): a
// fifth of one thread in all, and no picture waits the lag (long here, for
// a loaded machine's sleeps) behind the others. Decoded on eight threads,
// every picture met a cold core; the pool keeps them on one (or two, where
// the machine's clock jitters past the lag).
TEST(DecodePool, ALightLoadStaysOnAsFewThreadsAsKeepUp) {
  DecodePool pool(DecodePool::Settings{milliseconds(100), seconds(5), 0});
  std::vector<std::shared_ptr<Work>> works;
  for (int i = 0; i < 8; ++i) works.push_back(std::make_shared<Work>(milliseconds(1)));
  bringTogether(pool, works, 25);
  for (auto& w : works) EXPECT_TRUE(waitUntil([&] { return w->done.load() >= 20; }, 5000)) << w->done.load();
  EXPECT_LE(threadsOf(works).size(), 2u);
  EXPECT_LE(pool.threadsMade(), 2u);
}

// Eight streams of work, each turn 10 ms, each with 20 turns back to back:
// on one thread they would take 1.6 s. No turn waits much past the lag plus
// a turn before another thread takes it, and the pool grows to carry them.
TEST(DecodePool, AHeavyLoadGetsThreadsUntilNoWorkWaitsPastTheLag) {
  DecodePool pool(DecodePool::Settings{milliseconds(2), seconds(5), 0});
  std::vector<std::shared_ptr<Work>> works;
  const auto start = steady_clock::now();
  for (int i = 0; i < 8; ++i) {
    works.push_back(std::make_shared<Work>(milliseconds(10)));
    works.back()->left = 20;
    works.back()->queued();
    pool.schedule(works.back());
  }
  for (auto& w : works) ASSERT_TRUE(waitUntil([&] { return w->done.load() == 20; }, 10000)) << w->done.load();
  const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
  EXPECT_LT(took.count(), 800) << "the turns were not spread over threads";
  EXPECT_GE(pool.threadsMade(), 4u);
  for (auto& w : works) {
    EXPECT_EQ(w->overlaps.load(), 0) << "one work ran on two threads at once";
    // Generous for a loaded machine: on one thread a turn waited 70 ms.
    EXPECT_LT(w->longestWait.count(), 60000) << "a turn waited " << w->longestWait.count() << " us";
  }
}

// Sixteen 1080p channels of a recorder, their pictures (1.3 ms each) all
// coming at once every 40 ms: by the time the first thread was done with one,
// every picture behind it had waited past the lag, and each thread called
// took the next and called another, so fourteen threads decoded them side by
// side. Called a lag apart, a few threads clear each burst well before the
// next one comes.
TEST(DecodePool, PicturesThatComeTogetherCallThreadsALagApart) {
  DecodePool pool(DecodePool::Settings{milliseconds(2), seconds(5), 0});
  std::vector<std::shared_ptr<Work>> works;
  for (int i = 0; i < 16; ++i) works.push_back(std::make_shared<Work>(microseconds(1300)));
  bringTogether(pool, works, 10);
  for (auto& w : works) EXPECT_TRUE(waitUntil([&] { return w->done.load() >= 8; }, 5000)) << w->done.load();
  // A loaded machine's sleeps run long and call a thread or two more.
  EXPECT_LE(pool.threadsMade(), 10u);
  for (auto& w : works) EXPECT_LT(w->longestWait.count(), 40000) << "a picture waited " << w->longestWait.count() << " us";
}

// A turn that blocks (its owner's callback waits on something) keeps no
// other work waiting once its owner's next picture comes; once all is done the threads end, and
// work whose owner went before its turn is dropped.
TEST(DecodePool, ABlockedTurnHoldsNoOneAndIdleThreadsEnd) {
  DecodePool pool(DecodePool::Settings{milliseconds(2), milliseconds(50), 0});
  struct Blocking : ydplay::PooledWork {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::atomic<bool> entered{false};
    bool runTurn() override {
      entered = true;
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return released; });
      return false;
    }
  };
  auto blocking = std::make_shared<Blocking>();
  pool.schedule(blocking);
  ASSERT_TRUE(waitUntil([&] { return blocking->entered.load(); }, 5000));
  auto other = std::make_shared<Work>(microseconds(100));
  other->left = 1;
  pool.schedule(other);
  // Its owner's next picture comes (a stream's next, 40 ms on).
  std::this_thread::sleep_for(milliseconds(10));
  pool.nudge();
  EXPECT_TRUE(waitUntil([&] { return other->done.load() == 1; }, 2000)) << "the blocked turn held the queue";
  {
    std::lock_guard<std::mutex> lock(blocking->m);
    blocking->released = true;
  }
  blocking->cv.notify_all();
  // The owner went before its work's turn.
  {
    auto gone = std::make_shared<Work>(microseconds(100));
    gone->left = 1;
    pool.schedule(gone);
  }
  EXPECT_TRUE(waitUntil([&] { return pool.threads() == 0; }, 5000)) << pool.threads() << " threads left";
}

// The CPU a thread ran stays counted once the idle thread ends: a window
// measured by the live threads' clocks alone lost the decoding of every
// thread that went idle in it.
TEST(DecodePool, AThreadThatEndsLeavesTheCpuItRanInTheCount) {
  DecodePool pool(DecodePool::Settings{milliseconds(2), milliseconds(50), 0});
  struct Spinning : ydplay::PooledWork {
    bool runTurn() override {
      timespec start{}, now{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 30000000L);
      return false;
    }
  };
  auto work = std::make_shared<Spinning>();
  pool.schedule(work);
  ASSERT_TRUE(waitUntil([&] { return pool.threadsMade() == 1 && pool.threads() == 0; }, 5000));
  EXPECT_GE(duration_cast<milliseconds>(pool.endedThreadsCpu()).count(), 30);
}

// The pool going away waits for the turn it runs, and drops the work queued
// behind it unrun.
TEST(DecodePool, GoingAwayWaitsForTheTurnThatRuns) {
  auto running = std::make_shared<Work>(milliseconds(100));
  running->left = 1;
  auto queued = std::make_shared<Work>(milliseconds(1));
  queued->left = 1;
  {
    // A lag no test waits out: the queued work stays behind the running one.
    DecodePool pool(DecodePool::Settings{seconds(60), seconds(5), 0});
    pool.schedule(running);
    ASSERT_TRUE(waitUntil([&] { return running->inTurn.load(); }, 5000));
    pool.schedule(queued);
  }
  EXPECT_EQ(running->done.load(), 1);
  EXPECT_EQ(queued->done.load(), 0);
}

// With no thread to be had (here: the process's address space held to what
// it uses, so no new thread's stack fits), the work waits: the pool throws
// nothing into the stream's thread that brought the picture, and the next
// nudge, once a thread can be made, has the work run.
TEST(DecodePool, WorkWaitsWhenNoThreadCanBeMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory leaves no address space to hold";
#else
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DecodePool pool(DecodePool::Settings{milliseconds(2), seconds(5), 0});
    auto work = std::make_shared<Work>(microseconds(100));
    work->left = 1;
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    rlimit old{};
    if (pages <= 0 || getrlimit(RLIMIT_AS, &old) != 0) _exit(3);
    const rlimit tight{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (1u << 20), old.rlim_max};
    if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(4);
    // The C library keeps the stacks of threads that ended and gives them
    // to new ones without asking for memory: they are taken up first.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::thread> holders;
    for (;;) {
      try {
        holders.emplace_back([&] {
          std::unique_lock<std::mutex> lock(m);
          cv.wait(lock, [&] { return release; });
        });
      } catch (const std::system_error&) {
        break;
      }
      if (holders.size() > 1000) _exit(7);
    }
    pool.schedule(work);
    const bool waited = pool.threadsMade() == 0 && work->done.load() == 0;
    {
      std::lock_guard<std::mutex> lock(m);
      release = true;
    }
    cv.notify_all();
    for (auto& h : holders) h.join();
    setrlimit(RLIMIT_AS, &old);
    pool.nudge();
    // The child has no event loop of its own: a plain wait.
    for (int i = 0; i < 5000 && work->done.load() == 0; ++i) std::this_thread::sleep_for(milliseconds(1));
    const bool ran = work->done.load() == 1;
    _exit(!waited ? 5 : !ran ? 6 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "5: a thread was made or the work ran; 6: the work never ran once it could; 7: the limit held no thread back";
#endif
}

}  // namespace
