// The Settings request: raised by the Settings shortcut (on Linux Ctrl+, or
// Super+, since there is no application menu; on macOS the menu item, which
// may raise it from outside a frame), taken once by the next frame. The
// application owns one.
#pragma once

#include <atomic>

#include "ui/input.hpp"

namespace morv_native {

class SettingsRequest {
 public:
  void raise();
  // True once per raised request, however often it was raised.
  bool take();
  // Whether a request waits, without taking it.
  bool raised() const { return raised_.load(std::memory_order_acquire); }
  // Raises the request when this frame's input holds the shortcut.
  void raise_on_shortcut(const ui::FrameInput& input);
  // Whether `key` is the shortcut.
  static bool is_shortcut(const ui::KeyEvent& key);

 private:
  std::atomic<bool> raised_{false};
};

}  // namespace morv_native
