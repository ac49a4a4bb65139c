#include "ui/gl_context_glfw.hpp"

#include <GLFW/glfw3.h>

namespace morv_native::ui {
namespace {

class GlfwContext final : public GlContext {
 public:
  GlfwContext(GLFWwindow* window, unsigned long drawable) : window_(window), drawable_(drawable) {}
  ~GlfwContext() override { glfwMakeContextCurrent(nullptr); }
  GlfwContext(const GlfwContext&) = delete;
  GlfwContext& operator=(const GlfwContext&) = delete;

  void swap_buffers() override { glfwSwapBuffers(window_); }
  unsigned long drawable() const override { return drawable_; }

 private:
  GLFWwindow* window_;
  unsigned long drawable_;
};

}  // namespace

std::expected<GlWindow, std::string> open_glfw_gl_window(
    int width, int height, const char* title, unsigned long (*drawable_of)(GLFWwindow*)) {
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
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
  return GlWindow{window, std::make_unique<GlfwContext>(window, drawable_of(window))};
}

}  // namespace morv_native::ui
