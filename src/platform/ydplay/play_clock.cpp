// The media clock that paces a player (or the players of a group): media
// time runs on from an anchor at the speed set, and holds while paused.
#include "player.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace ydplay {

// The first reading of an unanchored clock sets the anchor and returns mediaIfUnanchored itself,
// even while paused.
std::uint64_t PlayClock::now(std::uint64_t mediaIfUnanchored) {
  std::lock_guard<std::mutex> lock(m_);
  const auto wall = steady::now();
  if (!anchored_) {
    anchored_ = true;
    media_ = mediaIfUnanchored;
    wall_ = wall;
  }
  if (paused_) return media_;
  const double us = std::chrono::duration<double, std::micro>(wall - wall_).count() * speed_;
  return media_ + static_cast<std::uint64_t>(std::max(0.0, us));
}

void PlayClock::reanchor(std::uint64_t media) {
  std::lock_guard<std::mutex> lock(m_);
  anchored_ = true;
  media_ = media;
  wall_ = steady::now();
}

// Speed and pause survive; the next now() or nowAndDueAt() picks the new anchor.
void PlayClock::clearAnchor() {
  std::lock_guard<std::mutex> lock(m_);
  anchored_ = false;
}

void PlayClock::setSpeed(double speed) {
  std::lock_guard<std::mutex> lock(m_);
  if (anchored_ && !paused_) {
    // Keep the media time continuous across the change.
    const auto wall = steady::now();
    // Time run so far is banked at the old speed: 4 s at speed 2 adds 8,000,000 us. Otherwise the
    // new speed would count for it too.
    media_ += static_cast<std::uint64_t>(
        std::max(0.0, std::chrono::duration<double, std::micro>(wall - wall_).count() * speed_));
    wall_ = wall;
  }
  speed_ = speed;
}

void PlayClock::setPaused(bool paused) {
  std::lock_guard<std::mutex> lock(m_);
  // A repeated pause must change nothing, or the time already spent paused would be added to
  // media_.
  if (paused == paused_) return;
  const auto wall = steady::now();
  if (paused && anchored_)
    media_ += static_cast<std::uint64_t>(
        std::max(0.0, std::chrono::duration<double, std::micro>(wall - wall_).count() * speed_));
  // Moved on resume as well, so that the time spent paused never counts as played.
  wall_ = wall;
  paused_ = paused;
}

bool PlayClock::paused() const {
  std::lock_guard<std::mutex> lock(m_);
  return paused_;
}

double PlayClock::speed() const {
  std::lock_guard<std::mutex> lock(m_);
  return speed_;
}

bool PlayClock::dueAt(std::uint64_t t, steady::time_point& at) const {
  std::lock_guard<std::mutex> lock(m_);
  return dueAtLocked(t, at);
}

// Anchoring and asking share one lock, so no clearAnchor() can fall between them.
bool PlayClock::nowAndDueAt(std::uint64_t t, steady::time_point& at) {
  std::lock_guard<std::mutex> lock(m_);
  if (!anchored_) {
    anchored_ = true;
    media_ = t;
    wall_ = steady::now();
  }
  return dueAtLocked(t, at);
}

// The caller holds m_. On false, `at` is left untouched.
bool PlayClock::dueAtLocked(std::uint64_t t, steady::time_point& at) const {
  if (!anchored_ || paused_) return false;
  // Subtracted as doubles because a t before media_ would wrap unsigned; it gives a time before
  // wall_. At speed 2, a t 1,000,000 us ahead is due 500 ms after wall_.
  const double deltaUs = (static_cast<double>(t) - static_cast<double>(media_)) / speed_;
  at = wall_ + std::chrono::duration_cast<steady::duration>(std::chrono::duration<double, std::micro>(deltaUs));
  return true;
}

}  // namespace ydplay
