#include "ui/window_control_linux.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's X11 accessors; its native header would also want the XRandR
// development headers, which nothing else here needs.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace morv_native::ui {

std::optional<bool> GlfwWindowControl::maximised() const {
  return glfwGetWindowAttrib(window_, GLFW_MAXIMIZED) != 0;
}

void GlfwWindowControl::set_maximised(bool maximised) {
  if (maximised) {
    glfwMaximizeWindow(window_);
  } else {
    glfwRestoreWindow(window_);
  }
}

void GlfwWindowControl::start_drag() {
  Display* display = glfwGetX11Display();
  const Window window = glfwGetX11Window(window_);
  if (display == nullptr || window == 0) return;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask)) {
    return;
  }
  // The window manager can only take the pointer once we let go of it.
  XUngrabPointer(display, CurrentTime);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = root_x;
  event.xclient.data.l[1] = root_y;
  event.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = 1;  // a normal application
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace morv_native::ui
