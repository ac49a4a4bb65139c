// Durable whole-file replacement: temporary sibling, flush, rename, flush
// the directory. The target is never left half-written.
#include "morv_core/durable_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "morv_core/full_sync.hpp"

namespace morv_core {
namespace {

// Not an errno value: a write that accepted no bytes.
constexpr int kWriteZero = -1;

class WriteZeroCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "morv.durable_write"; }
  std::string message(int) const override { return "failed to write whole buffer"; }
};

const std::error_category& write_zero_category() {
  static WriteZeroCategory category;
  return category;
}

class RealFileOps final : public DurableFileOps {
 public:
  int open_exclusive(const std::filesystem::path& path, mode_t mode, int& fd) override {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    return fd < 0 ? errno : 0;
  }
  int write_all(int fd, std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A write that takes nothing would loop for ever.
      if (n == 0) return kWriteZero;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }
  int sync_file(int fd) override { return full_sync(fd); }
  int close_file(int fd) override { return ::close(fd) == 0 ? 0 : errno; }
  int rename_over(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int sync_directory(const std::filesystem::path& dir) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = full_sync(fd);
    ::close(fd);
    return err;
  }
  int change_owner(int fd, uid_t uid, gid_t gid) override {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    if (info.st_uid == uid && info.st_gid == gid) return 0;
    return ::fchown(fd, uid, gid) == 0 ? 0 : errno;
  }
  void remove_file(const std::filesystem::path& path) override { ::unlink(path.c_str()); }
};

std::filesystem::path default_temp_path(const std::filesystem::path& target) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::string name = target.filename().string();
  if (name.empty()) name = "state.json";
  return target.parent_path() / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(nanos < 0 ? 0 : nanos));
}

std::unexpected<std::error_code> failure(int err) {
  if (err == kWriteZero) return std::unexpected(std::error_code(1, write_zero_category()));
  return std::unexpected(std::error_code(err, std::generic_category()));
}

}  // namespace

DurableFileOps& real_file_ops() {
  static RealFileOps ops;
  return ops;
}

std::expected<void, std::error_code> write_file_durably(const std::filesystem::path& target,
                                                        std::string_view bytes,
                                                        const DurableWriteOptions& options,
                                                        DurableFileOps& ops) {
  const std::filesystem::path temp =
      options.temp_path.empty() ? default_temp_path(target) : options.temp_path;
  int fd = -1;
  if (const int err = ops.open_exclusive(temp, options.mode, fd)) return failure(err);

  const auto abandon = [&](int err) {
    if (fd >= 0) ops.close_file(fd);
    ops.remove_file(temp);
    return failure(err);
  };
  if (options.owner) {
    const int err = ops.change_owner(fd, options.owner->uid, options.owner->gid);
    if (err != 0 && err != EPERM) return abandon(err);
  }
  if (const int err = ops.write_all(fd, bytes)) return abandon(err);
  if (const int err = ops.sync_file(fd)) return abandon(err);
  if (const int err = ops.rename_over(temp, target)) return abandon(err);
  const std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) {
    if (const int err = ops.sync_directory(parent)) return abandon(err);
  }
  const int fd_to_close = fd;
  fd = -1;
  if (const int err = ops.close_file(fd_to_close)) return failure(err);
  return {};
}

}  // namespace morv_core
