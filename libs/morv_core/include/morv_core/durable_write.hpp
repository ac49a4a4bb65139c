// The durable whole-file replacement used for the state file and the
// updater's status and transaction files: write an exclusive temporary
// sibling, write everything, flush it to stable storage, rename it over the
// target, flush the parent directory. A failure before the rename removes
// the temporary and leaves the target as it was; a failure to flush the
// directory or to close the file after the rename is reported although the
// target already holds the new bytes.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace morv_core {

// The file-system steps of a durable write. Tests substitute an
// implementation that fails a chosen step. Each returns 0 or an errno value;
// `write_all` returns -1 when a write accepted no bytes.
class DurableFileOps {
 public:
  virtual ~DurableFileOps() = default;
  // Creates `path` exclusively (O_CREAT|O_EXCL|O_CLOEXEC|O_WRONLY|O_NOFOLLOW).
  virtual int open_exclusive(const std::filesystem::path& path, mode_t mode, int& fd) = 0;
  virtual int write_all(int fd, std::string_view bytes) = 0;
  virtual int sync_file(int fd) = 0;  // F_FULLFSYNC on macOS, fsync here
  virtual int close_file(int fd) = 0;
  virtual int rename_over(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int sync_directory(const std::filesystem::path& dir) = 0;
  // Gives the open file this owner and group when it has others.
  virtual int change_owner(int fd, uid_t uid, gid_t gid) = 0;
  virtual void remove_file(const std::filesystem::path& path) = 0;
};

DurableFileOps& real_file_ops();

struct FileOwner {
  uid_t uid = 0;
  gid_t gid = 0;
};

struct DurableWriteOptions {
  // Mode of the new file before the umask.
  mode_t mode = 0666;
  // The temporary sibling's path; empty means "<target>.tmp-<random>" in the
  // same directory.
  std::filesystem::path temp_path;
  // The owner and group the new file must have: those of the file it
  // replaces, so that a write by root into another user's file does not take
  // it away from them. Only root can give a file away; for any other writer
  // a refusal (EPERM) leaves the new file its own, as a plain rename would.
  std::optional<FileOwner> owner;
};

// Errors carry the failing step's errno as a std::error_code (generic
// category), or "failed to write whole buffer" when a write took nothing.
[[nodiscard]] std::expected<void, std::error_code> write_file_durably(
    const std::filesystem::path& target, std::string_view bytes,
    const DurableWriteOptions& options = {}, DurableFileOps& ops = real_file_ops());

}  // namespace morv_core
