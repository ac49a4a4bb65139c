// The atomic exchange of the installed application with its sibling, and
// the directory flush that makes renames durable.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>

#include "morv_core/full_sync.hpp"
#include "morv_core/paths.hpp"
#include "morv_update/install_manifest.hpp"
#include "platform_fs.hpp"

namespace morv_update {

std::expected<void, UpdateError> atomic_swap_bundles(const std::filesystem::path& first,
                                                     const std::filesystem::path& second) {
  if (first.native().find('\0') != std::string::npos) {
    return std::unexpected(UpdateError::install("destination path contains a NUL byte"));
  }
  if (second.native().find('\0') != std::string::npos) {
    return std::unexpected(UpdateError::install("staging path contains a NUL byte"));
  }
  if (const int err = platform::exchange_entries(first.c_str(), second.c_str())) {
    return std::unexpected(
        UpdateError::install("atomic application swap failed: " +
                             std::error_code(err, std::generic_category()).message()));
  }
  // Without this flush a crash could leave the old entries on disk while
  // the transaction file already says "swapped".
  if (auto synced = sync_parent(first); !synced)
    return std::unexpected(UpdateError::io(synced.error(), "flush the directory of", first));
  if (!morv_core::lexically_equal_paths(first.parent_path(), second.parent_path())) {
    if (auto synced = sync_parent(second); !synced) {
      return std::unexpected(UpdateError::io(synced.error(), "flush the directory of", second));
    }
  }
  return {};
}

std::expected<void, std::error_code> sync_parent(const std::filesystem::path& path) {
  if (path.empty() || path == path.root_path()) return {};
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) parent = ".";
  if (parent.native().find('\0') != std::string::npos) {
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  const int err = morv_core::full_sync(fd);
  ::close(fd);
  if (err) return std::unexpected(std::error_code(err, std::generic_category()));
  return {};
}

}  // namespace morv_update
