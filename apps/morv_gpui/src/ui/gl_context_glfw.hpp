// The window with GLFW's own OpenGL 3.0 context, where we make none
// ourselves: on macOS always, on X11 where GLX refuses ours.
#pragma once

#include "ui/gl_context.hpp"

namespace morv_native::ui {

// As `open_gl_window`, with the window hints given to GLFW then; the
// context's `drawable` is what `drawable_of` says of the window.
std::expected<GlWindow, std::string> open_glfw_gl_window(int width, int height, const char* title,
                                                         unsigned long (*drawable_of)(GLFWwindow*));

}  // namespace morv_native::ui
