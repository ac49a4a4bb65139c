// Input recording: the window's GLFW callbacks collect one frame's events in
// arrival order, each before it is passed on to ImGui's GLFW backend
// (installed without its own callbacks, so the chain is ours), and keep the
// window's state for the frame (`PlatformFrame`). The backend's per-frame
// step is not used: it asks the X server for the window's size, focus and
// pointer on every frame, which the callbacks deliver anyway. Owned by the
// loop; the callbacks reach it through the window's user pointer.
#pragma once

#include <imgui.h>

#include <optional>
#include <vector>

#include "ui/input.hpp"
#include "ui/loop_clock.hpp"
#include "ui/platform_frame.hpp"

struct GLFWwindow;

namespace morv_native::ui {

struct InputRecorder {
  InputRecorder(LoopClock loop_clock, float content_scale, const PlatformFrame::Start& start)
      : clock(std::move(loop_clock)), scale(content_scale), platform(start) {}

  LoopClock clock;  // times the clicks
  float scale = 1.0f;
  std::vector<InputEvent> events;
  std::optional<ImVec2> pointer;
  DoubleClickTracker clicks;
  bool activity = false;  // anything that needs a frame (resize, focus, motion)
  bool exposed = false;   // the window's pixels were lost: draw the next frame whole
  PlatformFrame platform;

  ImVec2 point(double x, double y) const {
    return ImVec2(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
  }
};

// The loop clock's reading in seconds, as ImGui and the click tracker count.
double seconds_of(std::chrono::steady_clock::time_point t);

// Points the window's callbacks at `recorder`, in front of the backend's.
// The backend must be initialised for the window without its callbacks.
void record_input(GLFWwindow* window, InputRecorder& recorder);

}  // namespace morv_native::ui
