// The window and its OpenGL 3.0 context, current on the thread that opened
// them, with the two things that need the context beyond GL itself: the
// drawable GL draws the window's pixels in, and the swap.
//
// On X11 the context is made by us, for a window GLFW opens without one:
// GLFW chooses its framebuffer configuration by asking GLX for every
// attribute of every configuration, twice (once for the window's visual,
// once for the context), about 5,700 calls each time where the X server
// offers 840 configurations, and each call walks the driver's list of them.
// GLX chooses one in a single call instead. The window has the screen's
// default visual, whose own configuration may have depth and stencil
// buffers (the X server's does); the context is made without them, as
// GLFW's was, from a configuration whose visual draws pixels the same way.
// GLX calls such a pair incompatible and a driver may refuse it (Mesa draws
// with the context's buffers); where it is refused, the window is opened
// again with GLFW's own context.
#pragma once

#include <expected>
#include <memory>
#include <string>

struct GLFWwindow;

namespace morv_native::ui {

class GlContext {
 public:
  virtual ~GlContext() = default;  // the context goes; the window stays

  // Shows the back buffer.
  virtual void swap_buffers() = 0;
  // The GLX drawable of the window's pixels (0 where there is none), for
  // copying part of its back buffer to the screen.
  virtual unsigned long drawable() const = 0;
};

struct GlWindow {
  GLFWwindow* window = nullptr;
  std::unique_ptr<GlContext> context;
};

// Opens a window of `width` x `height` pixels titled `title`, with the
// window hints already given to GLFW (its visibility, its scaling), and
// makes its context current. No depth or stencil buffer: ImGui draws flat
// triangles in order, and a software renderer would keep their pixels in
// the process. Errors: GLFW's description.
std::expected<GlWindow, std::string> open_gl_window(int width, int height, const char* title);

}  // namespace morv_native::ui
