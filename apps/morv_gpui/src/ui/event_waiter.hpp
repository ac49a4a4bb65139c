// How the window loop sleeps: until the window system has events for it,
// another thread wakes it (a repaint request), or a timeout passes; events
// that came are then handed to GLFW, which calls the window's callbacks.
// On Linux the loop polls the X connection and an eventfd of its own, so
// that a wake with nothing from the X server reads nothing from it (GLFW's
// own wait reads the connection several times, its wake-up pipe and its
// joystick watch at every wake). Elsewhere it is GLFW's wait.
//
// Made after the window exists, on the loop's thread, which alone calls
// `wait`; `wake` may be called from any thread until the waiter is gone.
#pragma once

#include <chrono>
#include <optional>

namespace morv_native::ui {

class EventWaiter {
 public:
  EventWaiter();
  ~EventWaiter();
  EventWaiter(const EventWaiter&) = delete;
  EventWaiter& operator=(const EventWaiter&) = delete;

  // Ends a `wait` under way, or the next one, at once.
  void wake() const;
  // Sleeps at most `timeout` (none: until something comes) and lets GLFW
  // handle what the window system sent. `talked`: something was asked of
  // the window system since the last wait (a frame was drawn, a request
  // made), whose requests are sent first and whose replies may have
  // brought events along. True when events were handled.
  bool wait(std::optional<std::chrono::nanoseconds> timeout, bool talked);

 private:
  int wake_fd_ = -1;
};

// GLFW's own wait: at most `timeout`, none for no limit.
void wait_in_glfw(std::optional<std::chrono::nanoseconds> timeout);

}  // namespace morv_native::ui
