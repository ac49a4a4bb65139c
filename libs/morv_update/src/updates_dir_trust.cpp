// The ownership and mode check of the updates directory.
#include "morv_update/updates_dir_trust.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "morv_core/log.hpp"
#include "morv_update/updates_dir.hpp"

namespace morv_update {
namespace {

// Why `dir` is not private, or none.
std::expected<std::optional<std::string>, UpdateError> fault_of(const std::filesystem::path& dir) {
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) {
    return std::unexpected(
        UpdateError::io(std::error_code(errno, std::generic_category()), "inspect", dir));
  }
  if (!S_ISDIR(info.st_mode)) return std::optional<std::string>("not a directory");
  if (info.st_uid != ::geteuid()) return std::optional<std::string>("owned by another user");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::optional<std::string>("writable by group or others");
  }
  return std::optional<std::string>();
}

}  // namespace

std::expected<void, UpdateError> require_private_updates_dir(
    const std::filesystem::path& updates_dir) {
  for (const auto& dir : {updates_dir, transactions_dir(updates_dir)}) {
    auto fault = fault_of(dir);
    if (!fault) return std::unexpected(fault.error());
    if (*fault) {
      morv_core::log::error("morv_update", "untrusted updates directory",
                            {{"path", dir.string()}, {"reason", **fault}});
      return std::unexpected(UpdateError::install(
          fmt::format("untrusted updates directory {}: {}", dir.string(), **fault)));
    }
  }
  return {};
}

}  // namespace morv_update
