#include "ui/sub_buffer_glx.hpp"

#include <GL/glx.h>
#include <GLFW/glfw3.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <iterator>
#include <string_view>

// GLFW's native access, declared here: its own header wants the headers of
// every X extension GLFW may use.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace morv_native::ui {
namespace {

using CopyFn = void (*)(Display*, GLXDrawable, int, int, int, int);

// At most this many pixels go as an image of their own: a few rows of
// cells. A larger rectangle takes the driver's shared memory, whose round
// trip then costs less than sending its pixels.
constexpr long long kImagePixels = 64 * 1024;

}  // namespace

std::unique_ptr<SubBufferCopy> SubBufferCopy::find(GLFWwindow* window, unsigned long drawable) {
  Display* display = glfwGetX11Display();
  const Window x_window = glfwGetX11Window(window);
  if (display == nullptr || drawable == 0 || x_window == 0) return nullptr;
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
  std::unique_ptr<SubBufferCopy> copy(new SubBufferCopy(display, drawable, x_window, fn));
  copy->prepare_put();
  return copy;
}

SubBufferCopy::~SubBufferCopy() {
  if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
}

void SubBufferCopy::prepare_put() {
  Display* display = static_cast<Display*>(display_);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window_, &attributes)) return;
  const Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual == nullptr || visual->c_class != TrueColor ||
      visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff ||
      ImageByteOrder(display) != LSBFirst) {
    return;
  }
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool words = false;
  for (int i = 0; i < count; ++i) {
    words = words || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
  }
  if (formats != nullptr) XFree(formats);
  if (!words) return;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  gc_ = XCreateGC(display, window_, 0, nullptr);
}

void SubBufferCopy::copy(const PixelRect& rect, int fb_height) {
  if (gc_ != nullptr && rect.area() <= kImagePixels) {
    put(rect, fb_height);
    return;
  }
  // GLX counts rows from the bottom.
  reinterpret_cast<CopyFn>(copy_)(static_cast<Display*>(display_), drawable_, rect.x0,
                                  fb_height - rect.y1, rect.x1 - rect.x0, rect.y1 - rect.y0);
}

void SubBufferCopy::flush() const { XFlush(static_cast<Display*>(display_)); }

void SubBufferCopy::put(const PixelRect& rect, int fb_height) {
  const int width = rect.x1 - rect.x0, height = rect.y1 - rect.y0;
  if (width <= 0 || height <= 0) return;
  pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(rect.x0, fb_height - rect.y1, width, height, GL_BGRA, GL_UNSIGNED_BYTE,
               pixels_.data());
  // GL reads the bottom row first.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels_.begin() + top * width, pixels_.begin() + (top + 1) * width,
                     pixels_.begin() + bottom * width);
  }
  Display* display = static_cast<Display*>(display_);
  XImage* image =
      XCreateImage(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                   0, reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width),
                   static_cast<unsigned>(height), 32, width * 4);
  if (image == nullptr) return;
  XPutImage(display, window_, static_cast<GC>(gc_), image, 0, 0, rect.x0, rect.y0,
            static_cast<unsigned>(width), static_cast<unsigned>(height));
  image->data = nullptr;  // the pixels are ours
  XDestroyImage(image);
}

bool SubBufferCopy::follow_window_size(int width, int height) const {
  Display* display = static_cast<Display*>(display_);
  glXSwapBuffers(display, drawable_);
  // The window's size: the server's, which its GLX drawable has.
  Window root = 0;
  int x = 0, y = 0;
  unsigned int server_width = 0, server_height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, window_, &root, &x, &y, &server_width, &server_height, &border,
                    &depth))
    return false;
  return static_cast<int>(server_width) == width && static_cast<int>(server_height) == height;
}

}  // namespace morv_native::ui
