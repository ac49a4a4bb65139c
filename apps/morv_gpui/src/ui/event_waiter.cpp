#include "ui/event_waiter.hpp"

#include <GLFW/glfw3.h>

namespace morv_native::ui {

void wait_in_glfw(std::optional<std::chrono::nanoseconds> timeout) {
  if (!timeout) {
    glfwWaitEvents();
  } else if (timeout->count() > 0) {
    glfwWaitEventsTimeout(std::chrono::duration<double>(*timeout).count());
  } else {
    glfwPollEvents();
  }
}

}  // namespace morv_native::ui
