// The exclusive advisory lock that serialises changes of one state file
// between processes (and between `Store` values of one process): `flock` on
// a lock file beside the state file. Held only from the re-read that
// starts a change to the end of its save; readers never take it, since a
// save's rename lets them see only whole files.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "morv_store/store_error.hpp"

namespace morv_store {

class StateLock {
 public:
  // "<state file>.lock" beside the state file.
  static std::filesystem::path path_for(const std::filesystem::path& state_path);

  // Waits up to `wait` for the lock of the state file at `state_path`; a
  // lock still held by someone else after that is an Io error naming the
  // lock file. The lock file is created (mode 0600) when missing; its
  // directory must exist. It is given the state file's owner and group, so
  // that a run as root in another user's data directory leaves them a lock
  // they can still take.
  static StoreResult<StateLock> acquire(const std::filesystem::path& state_path,
                                        std::chrono::milliseconds wait);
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
