// The updates directory on Linux: in the XDG data directory.
#include <cstdlib>

#include "morv_core/user_account.hpp"
#include "morv_update/updates_dir.hpp"
#include "updates_dir_choice.hpp"

namespace morv_update {

std::expected<std::filesystem::path, UpdateError> default_updates_dir() {
  const char* home = std::getenv("HOME");
  auto dir = choose_linux_updates_dir(
      std::getenv("XDG_DATA_HOME"),
      morv_core::home_directory(home ? std::optional<std::string_view>(home) : std::nullopt));
  if (!dir) return std::unexpected(UpdateError::io("Application Support directory not found"));
  return *dir;
}

}  // namespace morv_update
