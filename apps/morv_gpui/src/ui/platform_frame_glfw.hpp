// The frame state's two ends in GLFW: what the window is when the state
// starts to follow it (asked once), and the pointer's shape, set only when
// the shape ImGui wants changes.
#pragma once

#include <imgui.h>

#include <array>
#include <optional>

#include "ui/platform_frame.hpp"

struct GLFWwindow;
struct GLFWcursor;

namespace morv_native::ui {

PlatformFrame::Start platform_start_of(GLFWwindow* window);

class PointerShapes {
 public:
  explicit PointerShapes(GLFWwindow* window);
  ~PointerShapes();
  PointerShapes(const PointerShapes&) = delete;
  PointerShapes& operator=(const PointerShapes&) = delete;

  // Shows `shape` unless ImGui was told to leave the cursor alone. Each
  // change is a request to the X server; an unchanged shape is none.
  void show(PlatformFrame& frame, ImGuiMouseCursor shape);
  // Frees the cursors; before GLFW is terminated.
  void release();

 private:
  GLFWwindow* window_;
  std::array<GLFWcursor*, ImGuiMouseCursor_COUNT> cursors_{};
  bool hidden_ = false;
};

}  // namespace morv_native::ui
