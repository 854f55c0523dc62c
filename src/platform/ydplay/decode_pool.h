// The threads that decode live pictures for every player of the process.
//
// A wall of 64 cells is fed 1,600 pictures a second by 64 stream threads.
// Decoded each on the thread that brought it, every picture met a core that
// had been idle since the last one (each core a few per cent busy), its
// caches cold: the same decoder cost half as much again per picture as it
// does on a core kept busy. The pool hands the pictures to as few threads as
// keep up with them: a thread is woken, or made, only when the oldest work
// has waited longer than `lag` and no other was called in the last `lag`,
// the most recently idle thread is woken first (its caches are the
// warmest), and a thread left idle for `idleExit` ends.
// So the pool grows with the wall's load and shrinks back when it falls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ydplay {

// Work the pool runs a turn at a time. The owner schedules it once and not
// again until a turn has returned false: one piece of work never runs on
// two threads at once.
class PooledWork {
 public:
  virtual ~PooledWork() = default;
  // Does one step (a picture); true when more is waiting, and the work goes
  // to the back of the queue, behind the others' pictures.
  virtual bool runTurn() = 0;
};

// Marks the thread it lives on, for as long as it lives, as one that decodes
// pictures outside the pool (a player's own worker, which decodes what the
// pool does not take): the benchmarks tell these threads' CPU apart from the
// stream threads' by their ids, their names being inherited from whichever
// thread started the player.
class DecodingThreadMark {
 public:
  DecodingThreadMark();
  ~DecodingThreadMark();
  DecodingThreadMark(const DecodingThreadMark&) = delete;
  DecodingThreadMark& operator=(const DecodingThreadMark&) = delete;
  // The kernel's ids of the marked threads now alive.
  static std::vector<long> threadIds();

 private:
  long id_;
};

class DecodePool {
 public:
  using clock = std::chrono::steady_clock;
  struct Settings {
    // How long work waits for a busy thread before another is woken or made.
    std::chrono::microseconds lag{2000};
    std::chrono::milliseconds idleExit{2000};
    // 0: 16, or twice the cores where that is more (see helpLocked).
    std::size_t maxThreads = 0;
  };

  explicit DecodePool(Settings settings);
  DecodePool() : DecodePool(Settings{}) {}
  // Waits for the turns running; work still queued is dropped.
  ~DecodePool();
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  // The process's pool, for the players.
  static DecodePool& shared();

  // Work whose owner is gone by its turn is dropped.
  void schedule(std::weak_ptr<PooledWork> work);
  // Work is still waiting (an owner's second picture came before its
  // first was taken): calls a thread if the oldest work waited past the lag.
  // A turn blocked in its owner's callback is noticed here, as no turn ends
  // and no work is scheduled while the threads wait.
  void nudge();

  std::size_t threads() const;
  // Threads made since the pool was (a thread that ended and was made again
  // counts twice).
  std::size_t threadsMade() const;
  // CPU time the threads that ended had used: with the live threads' own
  // clocks, what the pool's decoding has cost (for the benchmarks).
  std::chrono::nanoseconds endedThreadsCpu() const;

 private:
  struct Worker {
    std::condition_variable cv;
    bool woken = false;
  };
  struct Item {
    std::weak_ptr<PooledWork> work;
    clock::time_point since;
  };

  void run(const std::shared_ptr<Worker>& self);
  // Under m_: wakes an idle thread, or makes one, when the oldest work has
  // waited past the lag and none was called in the last lag (or when no
  // thread is running at all).
  void helpLocked(clock::time_point now);
  // False when no thread could be made.
  bool makeThreadLocked();

  const Settings settings_;
  mutable std::mutex m_;
  std::condition_variable allEnded_;
  std::deque<Item> queue_;
  std::vector<std::shared_ptr<Worker>> idle_;  // the last to go idle at the back
  std::size_t threads_ = 0, running_ = 0, made_ = 0;
  std::chrono::nanoseconds endedCpu_{0};
  bool stopping_ = false;
  // When a thread was last woken or made for work that waited.
  clock::time_point lastCalled_{};
};

}  // namespace ydplay
