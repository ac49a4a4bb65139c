#include <GLFW/glfw3.h>

#include "ui/gl_context.hpp"

namespace morv_native::ui {
namespace {

// GLFW's own, made with the window; there is no GLX drawable.
class GlfwContext final : public GlContext {
 public:
  explicit GlfwContext(GLFWwindow* window) : window_(window) {}
  ~GlfwContext() override { glfwMakeContextCurrent(nullptr); }
  GlfwContext(const GlfwContext&) = delete;
  GlfwContext& operator=(const GlfwContext&) = delete;

  void swap_buffers() override { glfwSwapBuffers(window_); }
  unsigned long drawable() const override { return 0; }

 private:
  GLFWwindow* window_;
};

}  // namespace

std::expected<GlWindow, std::string> open_gl_window(int width, int height, const char* title) {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
  if (window == nullptr) {
    const char* description = nullptr;
    glfwGetError(&description);
    return std::unexpected(description != nullptr ? description : "cannot create the window");
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  return GlWindow{window, std::make_unique<GlfwContext>(window)};
}

}  // namespace morv_native::ui
