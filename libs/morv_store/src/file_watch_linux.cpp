// The state file's watch on Linux: inotify on the file's directory,
// non-blocking, so that a look with nothing queued is one read that finds
// nothing, where a `stat` walks the whole path.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "morv_core/unique_fd.hpp"
#include "morv_store/file_watch.hpp"

namespace morv_store {
namespace {

constexpr std::uint32_t kDirEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;

class InotifyWatch final : public FileWatch {
 public:
  InotifyWatch(morv_core::UniqueFd fd, std::string name)
      : fd_(std::move(fd)), name_(std::move(name)) {}

  bool maybe_changed() override {
    if (lost_) return true;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) lost_ = true;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof event;
        if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
          lost_ = true;
        }
        if ((event.mask & IN_Q_OVERFLOW) != 0 || (event.len > 0 && name_ == name)) changed = true;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    return changed || lost_;
  }

 private:
  morv_core::UniqueFd fd_;
  std::string name_;
  bool lost_ = false;  // the watch ended: every look counts
};

class InotifyWatcher final : public FileWatcher {
 public:
  std::unique_ptr<FileWatch> watch(const std::filesystem::path& path) override {
    morv_core::UniqueFd fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (fd.get() < 0) return nullptr;
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    if (::inotify_add_watch(fd.get(), dir.c_str(), kDirEvents) < 0) return nullptr;
    return std::make_unique<InotifyWatch>(std::move(fd), path.filename().string());
  }
};

}  // namespace

FileWatcher& real_file_watcher() {
  static InotifyWatcher watcher;
  return watcher;
}

}  // namespace morv_store
