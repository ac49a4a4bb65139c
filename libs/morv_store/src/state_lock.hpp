// The exclusive advisory lock that serialises changes of one state file
// between processes (and between `Store` values of one process): `flock` on
// a lock file beside the state file. Held only from the re-read that
// starts a change to the end of its save; readers never take it, since a
// save's rename lets them see only whole files.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "morv_store/file_identity.hpp"
#include "morv_store/store_clock.hpp"
#include "morv_store/store_error.hpp"

namespace morv_store {

// How a change waits for a lock that others hold.
struct LockWait {
  // How long the state file may stay as it is before its holder counts as
  // stuck; every save by a writer ahead restarts it.
  std::chrono::milliseconds without_progress;
  StoreClock& clock;
  // Through which the state file's saves are noticed.
  FileStatusReader& file_status;
};

class StateLock {
 public:
  // "<state file>.lock" beside the state file.
  static std::filesystem::path path_for(const std::filesystem::path& state_path);

  // Waits for the lock of the state file at `state_path` while the state
  // file keeps being replaced (the writers ahead save in turn), and until
  // `wait.without_progress` after it last was; a lock still held then is
  // an Io error naming the lock file. The lock file is created (mode 0600) when missing; its
  // directory must exist. It is given the state file's owner and group, so
  // that a run as root in another user's data directory leaves them a lock
  // they can still take.
  static StoreResult<StateLock> acquire(const std::filesystem::path& state_path,
                                        const LockWait& wait);
  // The lock when it is free at this instant; none when someone holds it.
  static StoreResult<std::optional<StateLock>> try_acquire(const std::filesystem::path& state_path);

  StateLock(StateLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StateLock& operator=(StateLock&&) = delete;
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  // Closing the descriptor releases the lock.
  ~StateLock();

 private:
  explicit StateLock(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace morv_store
