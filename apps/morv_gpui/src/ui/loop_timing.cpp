#include "ui/loop_timing.hpp"

#include <GLFW/glfw3.h>

#include <string>
#include <utility>

#include "morv_core/log.hpp"

namespace morv_native::ui {

namespace {

constexpr std::string_view kLog = "morv_native::ui";

}  // namespace

bool DestroyWatch::after_wait(GLFWwindow* window, bool unreported_wake, LoopTime now) {
  if (!unreported_wake && now - asked_ < std::chrono::seconds(1)) return false;
  int width = 0, height = 0;
  glfwGetWindowSize(window, &width, &height);
  asked_ = now;
  return true;
}

std::optional<FrameGate::Due> FrameWait::next(RepaintSignal& repaint, InputRecorder& recorder) {
  const std::optional<LoopTime> deadline = repaint.deadline();
  const LoopTime now = clock_();
  std::optional<std::chrono::nanoseconds> timeout;
  if (recorder.activity || (deadline && *deadline <= now)) {
    timeout = std::chrono::nanoseconds(0);
  } else if (deadline) {
    timeout = *deadline - now;
  }
  const bool talked = std::exchange(talked_, false);
  events_.wait(timeout, talked);
  const LoopTime woken = clock_();
  const bool due = repaint.take_due(woken);
  const bool frame = due || recorder.activity;
  if (destroy_watch_.after_wait(window_, !frame, woken)) talked_ = true;
  if (!frame) return std::nullopt;
  return FrameGate::Due{woken, recorder.activity, repaint.changed()};
}

void FrameWait::await_answer(std::chrono::nanoseconds span, RepaintSignal& repaint,
                             InputRecorder& recorder,
                             const std::function<bool(std::vector<InputEvent>&)>& send_ahead) {
  const LoopTime until = clock_() + span;
  for (LoopTime now = clock_(); now < until && !repaint.changed(); now = clock_()) {
    events_.wait(until - now, false);
    if (!recorder.events.empty() && !send_ahead(recorder.events)) return;
  }
}

bool Settling::after_frame(bool presented, LoopTime now) {
  if (settled_) return true;
  if (!first_present_) {
    if (presented) first_present_ = now;
    return false;
  }
  settled_ = !presented || now - *first_present_ >= std::chrono::seconds(1);
  return settled_;
}

void FrameCounter::count(bool built, bool presented, LoopTime now) {
  ++frames_;
  if (built) ++built_;
  if (presented) ++presented_;
  if (now - since_ < std::chrono::seconds(1)) return;
  morv_core::log::debug(kLog, "frames",
                        {{"count", std::to_string(frames_)},
                         {"built", std::to_string(built_)},
                         {"presented", std::to_string(presented_)}});
  frames_ = 0;
  built_ = 0;
  presented_ = 0;
  since_ = now;
}

}  // namespace morv_native::ui
