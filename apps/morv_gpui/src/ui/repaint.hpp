// Repaint requests: the next frame is due at the earliest time anybody asked
// for. Callable from any thread; a request from another thread wakes the
// event loop through the waker (an empty event), so the loop recomputes how
// long it may sleep. The loop runs a frame when input arrived or the
// deadline passed, and sleeps otherwise. Times are read from the clock the
// signal is given, the loop's own.
//
// A request for a repaint at once says that something changed (output, a
// finished action, a status), so that frame is built; a repaint after a
// delay is the cadence, and the loop leaves that frame out when nothing
// it reads can have changed (`FrameGate`).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/loop_clock.hpp"

namespace morv_native::ui {

class RepaintSignal {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RepaintSignal(LoopClock clock = steady_loop_clock()) : clock_(std::move(clock)) {}
  RepaintSignal(const RepaintSignal&) = delete;
  RepaintSignal& operator=(const RepaintSignal&) = delete;

  // Set by the event loop's thread when it starts to wait on events, and
  // cleared (an empty waker) before the loop's toolkit goes away; other
  // threads may request at any time. The waker must itself be thread-safe.
  // Requests made on the loop's own thread never wake it: it reads the
  // deadline before it sleeps.
  void set_waker(std::function<void()> waker);

  void request_repaint();
  void request_repaint_after(std::chrono::milliseconds delay);

  std::optional<Clock::time_point> deadline() const;
  // A repaint was asked for at once since the last `clear`.
  bool changed() const;
  // True, and the deadline cleared, when it lies at or before `now`.
  bool take_due(Clock::time_point now);
  // Clears the deadline and the request at once (a frame is about to run
  // anyway).
  void clear();

 private:
  // Under `mutex_`; `wake` wakes the loop even when the deadline stays.
  void request_at(Clock::time_point when, bool wake);

  const LoopClock clock_;
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> deadline_;  // guarded by mutex_
  bool changed_ = false;                       // guarded by mutex_
  std::function<void()> waker_;                // guarded by mutex_
  std::thread::id loop_thread_;                // guarded by mutex_
};

}  // namespace morv_native::ui
