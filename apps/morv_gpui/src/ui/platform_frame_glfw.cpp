#include "ui/platform_frame_glfw.hpp"

#include <GLFW/glfw3.h>

namespace morv_native::ui {

PlatformFrame::Start platform_start_of(GLFWwindow* window) {
  PlatformFrame::Start start;
  glfwGetWindowSize(window, &start.window_width, &start.window_height);
  glfwGetFramebufferSize(window, &start.framebuffer_width, &start.framebuffer_height);
  if (glfwGetWindowAttrib(window, GLFW_HOVERED) != 0) {
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    start.pointer = ImVec2(static_cast<float>(x), static_cast<float>(y));
  }
  return start;
}

PointerShapes::PointerShapes(GLFWwindow* window) : window_(window) {
  // GLFW 3.3 has no shapes for the diagonal resizes, moving and "not
  // allowed": those show the arrow.
  cursors_[ImGuiMouseCursor_Arrow] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
  cursors_[ImGuiMouseCursor_TextInput] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
  cursors_[ImGuiMouseCursor_ResizeNS] = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
  cursors_[ImGuiMouseCursor_ResizeEW] = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
  cursors_[ImGuiMouseCursor_Hand] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
}

PointerShapes::~PointerShapes() { release(); }

void PointerShapes::release() {
  for (GLFWcursor*& cursor : cursors_) {
    if (cursor != nullptr) glfwDestroyCursor(cursor);
    cursor = nullptr;
  }
}

void PointerShapes::show(PlatformFrame& frame, ImGuiMouseCursor shape) {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) return;
  if (io.MouseDrawCursor) shape = ImGuiMouseCursor_None;
  const std::optional<ImGuiMouseCursor> change = frame.cursor_change(shape);
  if (!change) return;
  if (*change < 0 || *change >= ImGuiMouseCursor_COUNT) {  // none, or no shape ImGui names
    glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    hidden_ = true;
    return;
  }
  GLFWcursor* cursor =
      cursors_[*change] != nullptr ? cursors_[*change] : cursors_[ImGuiMouseCursor_Arrow];
  glfwSetCursor(window_, cursor);
  if (hidden_) glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
  hidden_ = false;
}

}  // namespace morv_native::ui
