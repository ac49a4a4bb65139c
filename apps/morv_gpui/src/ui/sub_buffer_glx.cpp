#include "ui/sub_buffer_glx.hpp"

#include <GL/glx.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <iterator>
#include <string_view>

// GLFW's native access, declared here: its own header wants the headers of
// every X extension GLFW may use.
extern "C" Display* glfwGetX11Display(void);
extern "C" GLXWindow glfwGetGLXWindow(GLFWwindow* window);

namespace morv_native::ui {
namespace {

using CopyFn = void (*)(Display*, GLXDrawable, int, int, int, int);

}  // namespace

std::unique_ptr<SubBufferCopy> SubBufferCopy::find(GLFWwindow* window) {
  Display* display = glfwGetX11Display();
  const GLXWindow drawable = glfwGetGLXWindow(window);
  if (display == nullptr || drawable == 0) return nullptr;
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view software[] = {"llvmpipe", "softpipe", "swrast"};
  if (renderer == nullptr ||
      std::none_of(std::begin(software), std::end(software), [&](std::string_view name) {
        return std::string_view(renderer).find(name) != std::string_view::npos;
      }))
    return nullptr;
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  if (extensions == nullptr) return nullptr;
  // Whole words only.
  const std::string_view all(extensions), name("GLX_MESA_copy_sub_buffer");
  bool offered = false;
  for (std::size_t at = all.find(name); at != std::string_view::npos && !offered;
       at = all.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    offered = (at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ');
  }
  if (!offered) return nullptr;
  AnyFn fn = glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA"));
  if (fn == nullptr) return nullptr;
  return std::unique_ptr<SubBufferCopy>(new SubBufferCopy(display, drawable, fn));
}

void SubBufferCopy::copy(const PixelRect& rect, int fb_height) const {
  // GLX counts rows from the bottom.
  reinterpret_cast<CopyFn>(copy_)(static_cast<Display*>(display_), drawable_, rect.x0,
                                  fb_height - rect.y1, rect.x1 - rect.x0, rect.y1 - rect.y0);
}

bool SubBufferCopy::follow_window_size(int width, int height) const {
  Display* display = static_cast<Display*>(display_);
  glXSwapBuffers(display, drawable_);
  unsigned int server_width = 0, server_height = 0;
  glXQueryDrawable(display, drawable_, GLX_WIDTH, &server_width);
  glXQueryDrawable(display, drawable_, GLX_HEIGHT, &server_height);
  return static_cast<int>(server_width) == width && static_cast<int>(server_height) == height;
}

}  // namespace morv_native::ui
