#include "decode_pool.h"

#include <algorithm>
#include <set>
#include <system_error>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace ydplay {

namespace {

// Both never destroyed: a player's worker left to end on its own (its stop
// was asked from its own callback) may take its mark off during the
// program's exit, after the statics have gone.
std::mutex& markedMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::set<long>& marked() {
  static std::set<long>* ids = new std::set<long>;
  return *ids;
}

}  // namespace

DecodingThreadMark::DecodingThreadMark() : id_(long(syscall(SYS_gettid))) {
  std::lock_guard<std::mutex> lock(markedMutex());
  marked().insert(id_);
}

DecodingThreadMark::~DecodingThreadMark() {
  std::lock_guard<std::mutex> lock(markedMutex());
  marked().erase(id_);
}

std::vector<long> DecodingThreadMark::threadIds() {
  std::lock_guard<std::mutex> lock(markedMutex());
  return {marked().begin(), marked().end()};
}

DecodePool::DecodePool(Settings settings) : settings_(settings) {}

DecodePool::~DecodePool() {
  std::unique_lock<std::mutex> lock(m_);
  stopping_ = true;
  queue_.clear();
  for (const auto& w : idle_) w->cv.notify_one();
  allEnded_.wait(lock, [this] { return threads_ == 0; });
}

DecodePool& DecodePool::shared() {
  static DecodePool pool;
  return pool;
}

std::size_t DecodePool::threads() const {
  std::lock_guard<std::mutex> lock(m_);
  return threads_;
}

std::size_t DecodePool::threadsMade() const {
  std::lock_guard<std::mutex> lock(m_);
  return made_;
}

std::chrono::nanoseconds DecodePool::endedThreadsCpu() const {
  std::lock_guard<std::mutex> lock(m_);
  return endedCpu_;
}

namespace {

std::chrono::nanoseconds threadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace

void DecodePool::schedule(std::weak_ptr<PooledWork> work) {
  const clock::time_point now = clock::now();
  std::lock_guard<std::mutex> lock(m_);
  if (stopping_) return;
  queue_.push_back(Item{std::move(work), now});
  helpLocked(now);
}

void DecodePool::nudge() {
  std::lock_guard<std::mutex> lock(m_);
  if (!stopping_) helpLocked(clock::now());
}

void DecodePool::helpLocked(clock::time_point now) {
  if (queue_.empty()) return;
  // While a thread runs, it takes the next work itself as soon as its turn
  // is done: another is called only for work that has waited past the lag,
  // and no more than one a lag apart. Sixteen 1080p pictures that came at
  // once (a recorder sends its channels together) had all waited past the
  // lag by the time the first thread was done with one, and each thread
  // called took the next and called another: fourteen threads decoded them
  // side by side, out of the memory they share, at half as much again per
  // picture. Called one a lag apart, four or five clear the same pictures a
  // few milliseconds later; a load that keeps on waiting still gets a thread
  // every lag.
  if (running_ > 0 && (now - queue_.front().since < settings_.lag || now - lastCalled_ < settings_.lag)) return;
  if (!idle_.empty()) {
    std::shared_ptr<Worker> w = std::move(idle_.back());
    idle_.pop_back();
    w->woken = true;
    ++running_;
    lastCalled_ = now;
    w->cv.notify_one();
    return;
  }
  // A turn can block in its owner's callback (on a lock of the caller's, on
  // the window's thread): the work behind it gets a thread of its own, so
  // the pool's bound is well past the cores.
  const std::size_t most = settings_.maxThreads
                               ? settings_.maxThreads
                               : std::max<std::size_t>(16, 2 * std::max(1u, std::thread::hardware_concurrency()));
  if (threads_ < most && makeThreadLocked()) lastCalled_ = now;
}

bool DecodePool::makeThreadLocked() {
  auto w = std::make_shared<Worker>();
  try {
    std::thread([this, w] { run(w); }).detach();
  } catch (const std::system_error&) {
    // Out of threads (the process's limit): the work waits for the threads
    // there are, and the next schedule or nudge tries again.
    return false;
  }
  ++threads_;
  ++running_;
  ++made_;
  return true;
}

void DecodePool::run(const std::shared_ptr<Worker>& self) {
  // Named for the profiler and the debugger, among the stream threads.
  pthread_setname_np(pthread_self(), "yd-decode");
  std::unique_lock<std::mutex> lock(m_);
  while (!stopping_) {
    if (!queue_.empty()) {
      Item item = std::move(queue_.front());
      queue_.pop_front();
      helpLocked(clock::now());
      lock.unlock();
      bool more = false;
      if (std::shared_ptr<PooledWork> work = item.work.lock()) {
        more = work->runTurn();
        // The owner's last reference may go here, outside the pool's lock.
      }
      lock.lock();
      if (more && !stopping_) queue_.push_back(Item{std::move(item.work), clock::now()});
      continue;
    }
    --running_;
    self->woken = false;
    idle_.push_back(self);
    self->cv.wait_for(lock, settings_.idleExit, [&] { return self->woken || stopping_; });
    if (!self->woken) {
      // Idle past its time (or the pool is going): no one may wake it now.
      idle_.erase(std::remove(idle_.begin(), idle_.end(), self), idle_.end());
      endedCpu_ += threadCpu();
      --threads_;
      allEnded_.notify_all();
      return;
    }
  }
  // Stopping while it ran (a waker counted it running).
  --running_;
  endedCpu_ += threadCpu();
  --threads_;
  allEnded_.notify_all();
}

}  // namespace ydplay
