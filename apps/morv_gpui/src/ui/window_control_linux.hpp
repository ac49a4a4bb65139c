// Window commands on X11 through GLFW: maximise and restore, and a window
// move handed to the window manager with _NET_WM_MOVERESIZE (nothing
// happens without a window manager). Also the guard that keeps an X error
// from ending the program.
#pragma once

#include "ui/context.hpp"

struct GLFWwindow;

namespace morv_native::ui {

class GlfwWindowControl final : public WindowControl {
 public:
  explicit GlfwWindowControl(GLFWwindow* window) : window_(window) {}
  std::optional<bool> maximised() const override;
  void set_maximised(bool maximised) override;
  void start_drag() override;

 private:
  GLFWwindow* window_;
};

// Asks the window manager to map the window, without waiting for it as
// GLFW's own show does: the first frame is drawn meanwhile.
void map_window(GLFWwindow* window);

// Xlib's default error handler ends the process, and GLFW puts it back after
// some of its own calls. A window destroyed from outside (XDestroyWindow, a
// client killed by the window manager) makes the next request on it fail
// with BadWindow: the guard takes that as a request to close, so the loop
// leaves through its normal close path. Other errors are logged. One guard
// per process, for the one window.
class XErrorGuard {
 public:
  explicit XErrorGuard(GLFWwindow* window);
  ~XErrorGuard();
  XErrorGuard(const XErrorGuard&) = delete;
  XErrorGuard& operator=(const XErrorGuard&) = delete;
  // Installs the handler again; cheap (no request to the server).
  void arm() const;

  GLFWwindow* window() const { return window_; }
  unsigned long xid() const { return xid_; }  // the window's X id

 private:
  GLFWwindow* window_;
  unsigned long xid_;
};

}  // namespace morv_native::ui
