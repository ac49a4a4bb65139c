// The file-system seam below the working-tree reads of the diff engine.
// `system_file_system()` is the real one; tests substitute their own to
// make a read fail the way a real system rarely does. Stateless and
// thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "morv_git/error.hpp"
#include "morv_git/version_content.hpp"

namespace morv_git::detail {

enum class EntryType { regular, symlink, directory, other };

// An open regular file, read front to back.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // Bytes read into `buffer`; 0 at the end.
  [[nodiscard]] virtual std::expected<std::size_t, std::error_code> read(char* buffer,
                                                                         std::size_t size) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The entry's own type; a symbolic link is not followed.
  [[nodiscard]] virtual std::expected<EntryType, std::error_code> entry_type(
      const std::filesystem::path& path) const = 0;
  [[nodiscard]] virtual std::expected<std::string, std::error_code> read_link(
      const std::filesystem::path& path) const = 0;
  // Opens without following a link and without waiting; refuses (EINVAL)
  // an entry that is no longer a regular file once open.
  [[nodiscard]] virtual std::expected<std::unique_ptr<FileSource>, std::error_code> open_regular(
      const std::filesystem::path& path) const = 0;
};

const FileSystem& system_file_system();

[[nodiscard]] std::expected<VersionContent, GitError> read_worktree_entry(
    const FileSystem& fs, const std::filesystem::path& path);

}  // namespace morv_git::detail
