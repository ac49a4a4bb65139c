#include "ui/platform_frame.hpp"

#include <algorithm>
#include <cfloat>

namespace morv_native::ui {

namespace {

// ImGui takes a zero step for a programming error; two frames within the
// clock's resolution still move time forward.
constexpr float kShortestStep = 1e-5f;
constexpr float kFirstStep = 1.0f / 60.0f;

}  // namespace

PlatformFrame::PlatformFrame(const Start& start)
    : window_width_(start.window_width),
      window_height_(start.window_height),
      framebuffer_width_(start.framebuffer_width),
      framebuffer_height_(start.framebuffer_height),
      inside_(start.pointer.has_value()),
      pointer_(start.pointer.value_or(ImVec2(0.0f, 0.0f))) {}

void PlatformFrame::on_window_size(int width, int height) {
  window_width_ = width;
  window_height_ = height;
}

void PlatformFrame::on_framebuffer_size(int width, int height) {
  framebuffer_width_ = width;
  framebuffer_height_ = height;
}

// The release of a button held while focus goes elsewhere may never be
// delivered: the drag ends with the focus.
void PlatformFrame::on_focus(bool focused) {
  if (!focused) held_.fill(false);
}

void PlatformFrame::on_enter(bool entered) { inside_ = entered; }

void PlatformFrame::on_cursor(double x, double y) {
  pointer_ = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

void PlatformFrame::on_button(int button, bool pressed) {
  if (button < 0 || button >= kButtons) return;
  held_[button] = pressed;
  if (pressed) pressed_since_frame_[button] = true;
}

void PlatformFrame::begin(ImGuiIO& io, double now) {
  io.DisplaySize = ImVec2(static_cast<float>(window_width_), static_cast<float>(window_height_));
  if (window_width_ > 0 && window_height_ > 0) {
    io.DisplayFramebufferScale =
        ImVec2(static_cast<float>(framebuffer_width_) / static_cast<float>(window_width_),
               static_cast<float>(framebuffer_height_) / static_cast<float>(window_height_));
  }
  io.DeltaTime =
      last_time_ < 0.0 ? kFirstStep : std::max(kShortestStep, static_cast<float>(now - last_time_));
  last_time_ = now;

  // While a button is held the window keeps the pointer, inside or out: a
  // drag follows it past the window's edge.
  bool grabbed = false;
  for (int i = 0; i < kButtons; ++i) {
    shown_held_[i] = held_[i] || pressed_since_frame_[i];
    io.MouseDown[i] = shown_held_[i];
    grabbed = grabbed || shown_held_[i];
  }
  pressed_since_frame_.fill(false);
  io.MousePos = inside_ || grabbed ? pointer_ : ImVec2(-FLT_MAX, -FLT_MAX);
}

bool PlatformFrame::release_pending() const {
  for (int i = 0; i < kButtons; ++i) {
    if (shown_held_[i] && !held_[i]) return true;
  }
  return false;
}

std::optional<ImGuiMouseCursor> PlatformFrame::cursor_change(ImGuiMouseCursor wanted) {
  if (cursor_ == wanted) return std::nullopt;
  cursor_ = wanted;
  return wanted;
}

}  // namespace morv_native::ui
