// Taking the state file's lock with a bounded wait.
#include "state_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "morv_core/durable_write.hpp"
#include "morv_core/utf8.hpp"
#include "state_file.hpp"

namespace morv_store {
namespace {

StoreError errno_error(int err) {
  return StoreError::io(std::error_code(err, std::generic_category()));
}

StoreResult<int> open_lock_file(const std::filesystem::path& state_path) {
  const std::filesystem::path lock_path = StateLock::path_for(state_path);
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(errno_error(errno));
  // Only root can give the file away, and only root needs to; for anyone
  // else a refusal changes nothing they could not already do.
  if (const auto owner = state_file_owner(state_path)) {
    (void)morv_core::real_file_ops().change_owner(fd, owner->uid, owner->gid);
  }
  return fd;
}

// 0 when locked, EWOULDBLOCK when someone else holds it, else the error.
int try_lock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

std::filesystem::path StateLock::path_for(const std::filesystem::path& state_path) {
  std::filesystem::path lock = state_path;
  lock += ".lock";
  return lock;
}

StoreResult<StateLock> StateLock::acquire(const std::filesystem::path& state_path,
                                          const LockWait& wait) {
  auto fd = open_lock_file(state_path);
  if (!fd) return std::unexpected(fd.error());
  StateLock lock(*fd);
  // The state file as it was when the wait last restarted; a file that
  // cannot be examined counts as none.
  std::optional<FileIdentity> seen;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Polling instead of a blocking flock keeps the wait bounded without
  // signals; the pause grows so that a long wait costs little.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const int err = try_lock(lock.fd_);
    if (err == 0) return lock;
    if (err != EWOULDBLOCK) return std::unexpected(errno_error(err));
    const auto now = wait.clock.steady_now();
    auto current = identify_state_file(state_path, wait.file_status);
    std::optional<FileIdentity> identity = current ? *current : std::nullopt;
    if (!deadline || identity != seen) {
      seen = identity;
      deadline = now + wait.without_progress;
    } else if (now >= *deadline) {
      return std::unexpected(
          StoreError::io(std::make_error_code(std::errc::timed_out),
                         fmt::format("timed out waiting for the lock {}",
                                     morv_core::utf8_lossy(path_for(state_path).native()))));
    }
    wait.clock.pause(std::min<std::chrono::steady_clock::duration>(pause, *deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

StoreResult<std::optional<StateLock>> StateLock::try_acquire(
    const std::filesystem::path& state_path) {
  auto fd = open_lock_file(state_path);
  if (!fd) return std::unexpected(fd.error());
  StateLock lock(*fd);
  const int err = try_lock(lock.fd_);
  if (err == 0) return std::optional<StateLock>(std::move(lock));
  if (err == EWOULDBLOCK) return std::nullopt;
  return std::unexpected(errno_error(err));
}

StateLock::~StateLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace morv_store
