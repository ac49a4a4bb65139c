// The ownership and mode check of the updates directory and its parts.
#include "morv_update/updates_dir_trust.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "durable_file.hpp"
#include "morv_core/log.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

// Why a directory with this metadata (not following links) is not
// private, or none.
std::optional<std::string> fault_of(const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return "not a directory";
  if (info.st_uid != ::geteuid()) return "owned by another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by group or others";
  return std::nullopt;
}

// The updates directory, then each directory down to `inside`.
std::vector<fs::path> chain(const fs::path& updates_dir, const fs::path& inside) {
  std::vector<fs::path> dirs = {updates_dir};
  for (const auto& part : inside) {
    if (part.empty() || part == ".") continue;
    dirs.push_back(dirs.back() / part);
  }
  return dirs;
}

std::unexpected<UpdateError> untrusted(const fs::path& dir, const std::string& reason) {
  morv_core::log::error("morv_update", "untrusted updates directory",
                        {{"path", dir.string()}, {"reason", reason}});
  return std::unexpected(UpdateError::install(
      fmt::format("untrusted updates directory {}: {}", dir.string(), reason)));
}

std::unexpected<UpdateError> os_error(std::string_view step, const fs::path& dir) {
  return std::unexpected(
      UpdateError::io(std::error_code(errno, std::generic_category()), step, dir));
}

// Walks the chain; `create` makes a missing directory (inside its checked
// parent) instead of stopping there.
std::expected<void, UpdateError> walk(const fs::path& updates_dir, const fs::path& inside,
                                      bool create) {
  for (const fs::path& dir : chain(updates_dir, inside)) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
      if (errno != ENOENT) return os_error("inspect", dir);
      if (!create) return {};
      // 0700: the names inside (transaction ids, install names) are no
      // one else's business either.
      if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return os_error("create directory", dir);
      }
      if (::lstat(dir.c_str(), &info) != 0) return os_error("inspect", dir);
    }
    // A plain file where a directory goes is a fault of the disk, not of
    // trust: the directory cannot be made there.
    if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
      errno = ENOTDIR;
      return os_error(create ? "create directory" : "inspect", dir);
    }
    if (auto fault = fault_of(info)) return untrusted(dir, *fault);
  }
  return {};
}

}  // namespace

std::expected<void, UpdateError> require_private_updates_dir(const fs::path& updates_dir,
                                                             const fs::path& inside) {
  return walk(updates_dir, inside, false);
}

std::expected<fs::path, UpdateError> make_private_updates_dir(const fs::path& updates_dir,
                                                              const fs::path& inside) {
  // The updates directory's own parents belong to the data directory.
  if (auto parent = updates_dir.parent_path(); !parent.empty() && parent != updates_dir) {
    if (auto made = make_directories(parent); !made) return std::unexpected(made.error());
  }
  if (auto ok = walk(updates_dir, inside, true); !ok) return std::unexpected(ok.error());
  return inside.empty() ? updates_dir : updates_dir / inside;
}

}  // namespace morv_update
