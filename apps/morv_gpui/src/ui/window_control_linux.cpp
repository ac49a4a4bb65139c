#include "ui/window_control_linux.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <string>

#include "morv_core/log.hpp"

// GLFW's X11 accessors; its native header would also want the XRandR
// development headers, which nothing else here needs.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace morv_native::ui {

namespace {

constexpr std::string_view kLog = "morv_native::ui";

// Xlib's error handler is one per process and carries no user data: the
// one guard there is is reached through this.
const XErrorGuard* active_guard = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  const XErrorGuard* guard = active_guard;
  if (guard != nullptr && error->resourceid == guard->xid() &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    if (!glfwWindowShouldClose(guard->window())) {
      morv_core::log::info(kLog, "window destroyed from outside; closing");
      glfwSetWindowShouldClose(guard->window(), GLFW_TRUE);
    }
    return 0;
  }
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  morv_core::log::warn(kLog, "X error",
                       {{"error", text},
                        {"request", std::to_string(error->request_code)},
                        {"resource", std::to_string(error->resourceid)}});
  return 0;
}

}  // namespace

void map_window(GLFWwindow* window) {
  Display* display = glfwGetX11Display();
  XMapWindow(display, glfwGetX11Window(window));
  XFlush(display);
}

XErrorGuard::XErrorGuard(GLFWwindow* window) : window_(window), xid_(glfwGetX11Window(window)) {
  active_guard = this;
  arm();
}

XErrorGuard::~XErrorGuard() {
  if (active_guard == this) active_guard = nullptr;
}

void XErrorGuard::arm() const { XSetErrorHandler(on_x_error); }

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
