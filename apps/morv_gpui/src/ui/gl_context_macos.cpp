#include "ui/gl_context.hpp"
#include "ui/gl_context_glfw.hpp"

namespace morv_native::ui {

std::expected<GlWindow, std::string> open_gl_window(int width, int height, const char* title) {
  // There is no GLX drawable to copy part of the back buffer from.
  return open_glfw_gl_window(width, height, title, [](GLFWwindow*) { return 0ul; });
}

}  // namespace morv_native::ui
