// Names and checks of the directories an install makes beside Morv.app.
#include "morv_update/install_siblings.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "morv_core/uuid.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRandomDigits = 16;

std::string plain_name(InstallSibling sibling, std::string_view id) {
  return std::string(sibling == InstallSibling::Staging ? ".Morv.app.update-"
                                                        : ".Morv.app.backup-") +
         std::string(id);
}

std::string prefix(InstallSibling sibling, std::string_view id) {
  return plain_name(sibling, id) + "-";
}

std::unexpected<UpdateError> os_error(const fs::path& path) {
  return std::unexpected(
      UpdateError::io(std::error_code(errno, std::generic_category()), "inspect", path));
}

}  // namespace

fs::path fresh_sibling_path(const fs::path& install_dir, InstallSibling sibling,
                            std::string_view id) {
  // A version-4 UUID's digit 12 is always 4; the other 31 are random.
  const std::string digits = morv_core::Uuid::new_v4().to_simple();
  return install_dir / (prefix(sibling, id) + digits.substr(0, 12) + digits.substr(13, 4));
}

bool is_sibling_name(std::string_view name, InstallSibling sibling, std::string_view id) {
  const std::string start = prefix(sibling, id);
  if (!name.starts_with(start) || name.size() != start.size() + kRandomDigits) return false;
  for (const char c : name.substr(start.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool is_plain_sibling_name(std::string_view name, InstallSibling sibling, std::string_view id) {
  return name == plain_name(sibling, id);
}

std::expected<InstallEntry, UpdateError> inspect_install_entry(const fs::path& path) {
  using State = InstallEntry::State;
  // Each step from the root down, the entry itself last.
  std::vector<fs::path> steps;
  for (const auto& part : path.lexically_normal()) {
    if (part.empty()) continue;
    steps.push_back(steps.empty() ? part : steps.back() / part);
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    struct stat info {};
    if (::lstat(steps[i].c_str(), &info) != 0) {
      if (errno == ENOENT) return InstallEntry{State::Absent, ""};
      return os_error(steps[i]);
    }
    if (i + 1 < steps.size()) {
      if (S_ISLNK(info.st_mode)) return InstallEntry{State::Foreign, "reached through a link"};
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return InstallEntry{State::Foreign, "not a directory"};
    if (info.st_uid != ::geteuid()) return InstallEntry{State::Foreign, "owned by another user"};
    return InstallEntry{State::Own, ""};
  }
  return InstallEntry{State::Absent, ""};
}

std::expected<void, UpdateError> require_own_directory(const fs::path& path) {
  auto entry = inspect_install_entry(path);
  if (!entry) return std::unexpected(entry.error());
  if (entry->state == InstallEntry::State::Own) return {};
  const std::string why = entry->state == InstallEntry::State::Absent ? "missing" : entry->why;
  return std::unexpected(
      UpdateError::install(fmt::format("refusing to use {}: {}", path.string(), why)));
}

bool holds_bundle(const fs::path& directory) {
  struct stat info {};
  return ::lstat((directory / "Contents").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::expected<bool, UpdateError> make_sibling(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return false;
  return std::unexpected(
      UpdateError::io(std::error_code(errno, std::generic_category()), "create directory", path));
}

}  // namespace morv_update
