#include <GLFW/glfw3.h>

#include "ui/event_waiter.hpp"

namespace morv_native::ui {

EventWaiter::EventWaiter() = default;
EventWaiter::~EventWaiter() = default;

void EventWaiter::wake() const { glfwPostEmptyEvent(); }

bool EventWaiter::wait(std::optional<std::chrono::nanoseconds> timeout, bool) {
  wait_in_glfw(timeout);
  return true;
}

}  // namespace morv_native::ui
