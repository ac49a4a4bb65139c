// Loop timing: how long the window loop sleeps and when a frame is due, the
// watch for a window destroyed from outside while the loop sleeps, when the
// picture counts as settled, and the once-a-second count of frames. Every
// time comes from the loop's clock; all of it runs on the loop's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ui/event_waiter.hpp"
#include "ui/frame_gate.hpp"
#include "ui/input_recording.hpp"
#include "ui/loop_clock.hpp"
#include "ui/repaint.hpp"

struct GLFWwindow;

namespace morv_native::ui {

using LoopTime = std::chrono::steady_clock::time_point;

// Idle frames ask the X server nothing, so a window destroyed from outside
// would go unnoticed. A request on the window lets the error guard see it:
// one is made when the loop was woken by an event that no callback reports,
// such as the destruction, and at least once a second whatever woke it, as
// the destruction may arrive with a frame that was due anyway.
class DestroyWatch {
 public:
  explicit DestroyWatch(LoopTime now) : asked_(now) {}
  // True when it asked the X server.
  bool after_wait(GLFWwindow* window, bool unreported_wake, LoopTime now);

 private:
  LoopTime asked_;
};

// The loop's sleep: until input arrives or the repaint deadline passes.
class FrameWait {
 public:
  FrameWait(GLFWwindow* window, const LoopClock& clock, EventWaiter& events)
      : window_(window), clock_(clock), events_(events), destroy_watch_(clock()) {}

  // A frame that is due, with what made it so; none when the loop should
  // only look again.
  std::optional<FrameGate::Due> next(RepaintSignal& repaint, InputRecorder& recorder);
  // Something was asked of the window system outside the wait (a frame
  // was drawn): the next wait sends it and reads what came back.
  void talked() { talked_ = true; }
  // After input went out ahead of a frame: sleeps until a repaint is asked
  // for at once (most often by the answer's output) or `span` passes, so
  // that one frame shows the input's effect. Window events that come
  // meanwhile are handled; input among them ends the wait unless
  // `send_ahead` sends it all on too.
  void await_answer(std::chrono::nanoseconds span, RepaintSignal& repaint, InputRecorder& recorder,
                    const std::function<bool(std::vector<InputEvent>&)>& send_ahead);

 private:
  GLFWwindow* window_;
  const LoopClock& clock_;
  EventWaiter& events_;
  DestroyWatch destroy_watch_;
  bool talked_ = true;
};

// Work that would hold back a frame the user waits for at start-up (the
// window icon's megabytes for the X server; joining the deferred glyphs and
// giving their texture its new pixels) waits until the picture has settled:
// at the first frame after the first picture with nothing to present, or a
// second after that picture, whichever comes first.
class Settling {
 public:
  // After each frame: true from the frame at which the picture has settled.
  bool after_frame(bool presented, LoopTime now);

 private:
  std::optional<LoopTime> first_present_;
  bool settled_ = false;
};

// Logs how many frames fell due, how many of them were built and how many
// presented, once a second.
class FrameCounter {
 public:
  explicit FrameCounter(LoopTime now) : since_(now) {}
  void count(bool built, bool presented, LoopTime now);

 private:
  std::uint64_t frames_ = 0, built_ = 0, presented_ = 0;
  LoopTime since_;
};

}  // namespace morv_native::ui
