// The activity file's waiter on Linux: an inotify watch on the file's
// directory (the file itself is replaced and deleted by its writers, which
// would end a watch on the file), filtered to the file's name, with an
// eventfd beside it to stop. Events of other files wake the thread but end
// no wait.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "activity_waiter.hpp"

namespace morv_pty {
namespace {

constexpr std::uint32_t kDirEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO |
                                     IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyWaiter final : public ActivityWaiter {
 public:
  explicit InotifyWaiter(const std::string& path) {
    const std::filesystem::path file(path);
    name_ = file.filename().string();
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    inotify_fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_fd_ >= 0) {
      const std::string dir = file.has_parent_path() ? file.parent_path().string() : ".";
      if (::inotify_add_watch(inotify_fd_, dir.c_str(), kDirEvents) < 0) close_inotify();
    }
    if (stop_fd_ < 0) close_inotify();  // without a way to stop it, never block for good
  }
  ~InotifyWaiter() override {
    close_inotify();
    if (stop_fd_ >= 0) ::close(stop_fd_);
  }

  void wait() override {
    for (;;) {
      if (stopped_.load(std::memory_order_acquire)) return;
      pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
      const nfds_t count = inotify_fd_ >= 0 ? 2 : 1;
      const int timeout = inotify_fd_ >= 0 ? -1 : static_cast<int>(kActivityPoll.count());
      const int ready = ::poll(fds, count, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || inotify_fd_ < 0) return;  // a poll period passed (or poll failed)
      if (fds[0].revents != 0) return;
      if (fds[1].revents != 0 && drain_events()) return;
    }
  }

  void stop() override {
    stopped_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    if (stop_fd_ >= 0) {
      [[maybe_unused]] const ssize_t ignored = ::write(stop_fd_, &one, sizeof one);
    }
  }

 private:
  void close_inotify() {
    if (inotify_fd_ >= 0) ::close(inotify_fd_);
    inotify_fd_ = -1;
  }

  // Reads every queued event; true when one may concern the file. A lost
  // directory watch falls back to polling, and counts as news.
  bool drain_events() {
    bool relevant = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(inotify_fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof event;
        if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
          close_inotify();
          return true;
        }
        if ((event.mask & IN_Q_OVERFLOW) != 0 || (event.len > 0 && name_ == name)) relevant = true;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    return relevant;
  }

  std::string name_;
  int stop_fd_ = -1;
  int inotify_fd_ = -1;  // -1: polling
  std::atomic<bool> stopped_{false};
};

}  // namespace

std::unique_ptr<ActivityWaiter> ActivityWaiter::create(const std::string& path) {
  return std::make_unique<InotifyWaiter>(path);
}

}  // namespace morv_pty
