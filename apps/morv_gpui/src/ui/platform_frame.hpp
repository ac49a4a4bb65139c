// The window's state as ImGui reads it at the start of a frame: display
// size, framebuffer scale, time step, pointer position and buttons. It is
// kept from what the window system's callbacks deliver, so a frame on which
// nothing happened asks the window system nothing. Sizes and positions are
// in pixels, as the callbacks give them. Keys, text, scrolling and focus
// reach ImGui through the GLFW backend's own callbacks.
#pragma once

#include <imgui.h>

#include <array>
#include <optional>

namespace morv_native::ui {

class PlatformFrame {
 public:
  // What the window is when the frame state starts to follow it.
  struct Start {
    int window_width = 0, window_height = 0;
    int framebuffer_width = 0, framebuffer_height = 0;
    std::optional<ImVec2> pointer;  // where it is, when it is over the window
  };

  explicit PlatformFrame(const Start& start);

  void on_window_size(int width, int height);
  void on_framebuffer_size(int width, int height);
  void on_focus(bool focused);
  void on_enter(bool entered);
  void on_cursor(double x, double y);
  // Buttons outside ImGui's range are ignored.
  void on_button(int button, bool pressed);

  // Writes the frame's display, time step and pointer into `io`; `now` in
  // seconds on a steady clock. A press since the last frame shows as held
  // on this frame even when its release came in the same poll.
  void begin(ImGuiIO& io, double now);
  // True when the last frame showed a button held that was already
  // released: one more frame lets ImGui see the release.
  bool release_pending() const;

  // The cursor shape to set, when it differs from the one last set.
  std::optional<ImGuiMouseCursor> cursor_change(ImGuiMouseCursor wanted);

  int framebuffer_width() const { return framebuffer_width_; }
  int framebuffer_height() const { return framebuffer_height_; }

 private:
  static constexpr int kButtons = sizeof(ImGuiIO::MouseDown) / sizeof(ImGuiIO::MouseDown[0]);

  int window_width_, window_height_;
  int framebuffer_width_, framebuffer_height_;
  bool inside_;
  ImVec2 pointer_;
  std::array<bool, kButtons> held_{};
  std::array<bool, kButtons> pressed_since_frame_{};
  std::array<bool, kButtons> shown_held_{};
  double last_time_ = -1.0;
  std::optional<ImGuiMouseCursor> cursor_;
};

}  // namespace morv_native::ui
