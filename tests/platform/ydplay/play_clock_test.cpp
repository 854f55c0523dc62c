// The media clock of a paced player or a synchronous group: its arithmetic,
// and readers on other threads (the group's workers) never seeing a change
// half made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "player.h"

namespace {

using ydplay::PlayClock;
using steady = PlayClock::steady;
using namespace std::chrono;

constexpr std::uint64_t kT0 = 1700000000000000ull;

// Microseconds between two wall times, as the clock counts them.
double usBetween(steady::time_point a, steady::time_point b) { return duration<double, std::micro>(b - a).count(); }

TEST(PlayClock, AnUnanchoredClockAnchorsAtTheFirstTimeAskedAndOnlyThen) {
  PlayClock clock;
  steady::time_point at;
  EXPECT_FALSE(clock.dueAt(kT0, at));
  const steady::time_point before = steady::now();
  ASSERT_TRUE(clock.nowAndDueAt(kT0, at));
  EXPECT_GE(at, before);
  EXPECT_LE(at, steady::now());
  // Anchored now: a later now() keeps the first anchor.
  const std::uint64_t later = clock.now(kT0 + 50000000);
  EXPECT_GE(later, kT0);
  EXPECT_LT(later, kT0 + 50000000);
  clock.clearAnchor();
  EXPECT_FALSE(clock.dueAt(kT0, at));
  EXPECT_GE(clock.now(kT0 + 7000000), kT0 + 7000000);
}

// The wall time a media time is due at, at each speed: a frame 400 ms of
// media after the anchor is due 400 ms / speed after it.
TEST(PlayClock, AFrameIsDueAfterItsMediaDistanceDividedByTheSpeed) {
  const struct {
    double speed;
    std::int64_t mediaUs;
  } cases[] = {{1.0, 400000}, {2.0, 400000}, {0.5, 400000}, {16.0, 1600000}, {0.0625, 40000}, {1.0, -200000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " media " << c.mediaUs);
    PlayClock clock;
    clock.setSpeed(c.speed);
    clock.reanchor(kT0);
    steady::time_point anchor, at;
    ASSERT_TRUE(clock.dueAt(kT0, anchor));
    ASSERT_TRUE(clock.dueAt(std::uint64_t(std::int64_t(kT0) + c.mediaUs), at));
    EXPECT_NEAR(usBetween(anchor, at), double(c.mediaUs) / c.speed, 1.0);
    EXPECT_DOUBLE_EQ(clock.speed(), c.speed);
  }
}

TEST(PlayClock, PauseHoldsTheMediaTimeAndResumeGoesOnFromIt) {
  PlayClock clock;
  clock.reanchor(kT0);
  std::this_thread::sleep_for(milliseconds(20));
  clock.setPaused(true);
  EXPECT_TRUE(clock.paused());
  const std::uint64_t held = clock.now(0);
  EXPECT_GE(held, kT0 + 20000);
  steady::time_point at;
  EXPECT_FALSE(clock.dueAt(held, at));
  EXPECT_FALSE(clock.nowAndDueAt(held, at));
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(clock.now(0), held);
  clock.setPaused(false);
  EXPECT_FALSE(clock.paused());
  const std::uint64_t resumed = clock.now(0);
  EXPECT_GE(resumed, held);
  EXPECT_LT(resumed, held + 25000);  // the 30 ms paused are not counted
}

TEST(PlayClock, ASpeedChangeKeepsTheMediaTimeContinuous) {
  PlayClock clock;
  clock.reanchor(kT0);
  std::this_thread::sleep_for(milliseconds(20));
  const std::uint64_t before = clock.now(0);
  clock.setSpeed(8.0);
  const std::uint64_t after = clock.now(0);
  EXPECT_GE(after, before);
  EXPECT_LT(after, before + 20000);
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_GE(clock.now(0), after + 8 * 20000);
}

// The members of a group read the clock from their own threads: while one
// thread changes the speed back and forth (each change keeping the media
// time continuous), others reading the clock must never see the media time
// go back, which a reading mixing the anchor of one change with the wall
// time or speed of another would show.
TEST(PlayClock, ReadersOnOtherThreadsNeverSeeAChangeHalfMade) {
  PlayClock clock;
  clock.reanchor(kT0);
  std::atomic<bool> done{false};
  std::atomic<int> backwards{0}, reads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      std::uint64_t last = 0;
      while (!done.load()) {
        const std::uint64_t t = clock.now(0);
        if (t < last) ++backwards;
        last = t;
        ++reads;
      }
    });
  const auto end = steady::now() + milliseconds(300);
  for (int n = 0; steady::now() < end; ++n) clock.setSpeed(n % 2 ? 16.0 : 0.0625);
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(backwards.load(), 0);
}

}  // namespace
