// Waiting for news of a session's activity file. On Linux the kernel reports
// changes in the file's directory (inotify), so an idle session costs no
// wake-ups; where that is not available (another platform, no watch left,
// the directory missing or gone) a 120 ms poll stands in. `wait` is called
// by the one watcher thread; `stop` from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace morv_pty {

inline constexpr auto kActivityPoll = std::chrono::milliseconds(120);

class ActivityWaiter {
 public:
  // Starts watching at once, so a change after construction is never missed.
  static std::unique_ptr<ActivityWaiter> create(const std::string& path);
  virtual ~ActivityWaiter() = default;

  // Returns when the file may have changed, one poll period has passed (while
  // polling), or `stop` was called; after `stop` it returns at once.
  virtual void wait() = 0;
  virtual void stop() = 0;
};

}  // namespace morv_pty
