#include "ui/repaint.hpp"

namespace morv_native::ui {

void RepaintSignal::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
  loop_thread_ = std::this_thread::get_id();
}

void RepaintSignal::request_repaint() {
  const Clock::time_point now = clock_();
  std::lock_guard lock(mutex_);
  // The first change since the last frame wakes the loop even when the
  // deadline has passed already: the loop may be waiting for that change
  // (the answer to input it sent ahead), not for the deadline.
  const bool first_change = !changed_;
  changed_ = true;
  request_at(now, first_change);
}

void RepaintSignal::request_repaint_after(std::chrono::milliseconds delay) {
  const Clock::time_point when = clock_() + delay;
  std::lock_guard lock(mutex_);
  request_at(when, false);
}

void RepaintSignal::request_at(Clock::time_point when, bool wake) {
  // Otherwise only a request that moves the deadline forward wakes the
  // loop, so a burst of them costs one wake-up. The waker runs under the
  // lock, so that clearing it guarantees no call is still under way.
  if (!deadline_ || when < *deadline_) {
    deadline_ = when;
    wake = true;
  }
  if (wake && waker_ && std::this_thread::get_id() != loop_thread_) waker_();
}

std::optional<RepaintSignal::Clock::time_point> RepaintSignal::deadline() const {
  std::lock_guard lock(mutex_);
  return deadline_;
}

bool RepaintSignal::changed() const {
  std::lock_guard lock(mutex_);
  return changed_;
}

bool RepaintSignal::take_due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!deadline_ || *deadline_ > now) return false;
  deadline_.reset();
  return true;
}

void RepaintSignal::clear() {
  std::lock_guard lock(mutex_);
  deadline_.reset();
  changed_ = false;
}

}  // namespace morv_native::ui
