// Window commands on X11 through GLFW: maximise and restore, and a window
// move handed to the window manager with _NET_WM_MOVERESIZE (nothing
// happens without a window manager).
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

}  // namespace morv_native::ui
