#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "ui/event_waiter.hpp"

// GLFW's X11 accessor; its native header would also want the XRandR
// development headers, which nothing else here needs.
extern "C" Display* glfwGetX11Display(void);

namespace morv_native::ui {

EventWaiter::EventWaiter() : wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventWaiter::~EventWaiter() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void EventWaiter::wake() const {
  if (wake_fd_ < 0) {
    glfwPostEmptyEvent();
    return;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
}

bool EventWaiter::wait(std::optional<std::chrono::nanoseconds> timeout, bool talked) {
  if (wake_fd_ < 0) {
    wait_in_glfw(timeout);
    return true;
  }
  Display* display = glfwGetX11Display();
  // Events that came with a reply wait in Xlib's queues, where polling the
  // connection would not see them. Asking for them reads the connection,
  // so that is left out when nothing was asked of the server since the
  // last wait: then only what the connection brings is new.
  bool events = talked ? XPending(display) > 0 : XQLength(display) > 0;
  if (!events) {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    timespec span{};
    if (timeout) {
      const auto ns = std::max(timeout->count(), std::chrono::nanoseconds::rep{0});
      span.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      span.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    const int ready = ::ppoll(fds, 2, timeout ? &span : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) {
      events = true;  // let GLFW find out what is wrong with the connection
    } else if (ready > 0) {
      if (fds[1].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
      }
      events = fds[0].revents != 0;
    }
  }
  if (events) glfwPollEvents();
  return events;
}

}  // namespace morv_native::ui
