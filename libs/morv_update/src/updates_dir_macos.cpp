// The updates directory on macOS: in Application Support.
#include <cstdlib>

#include "morv_core/user_account.hpp"
#include "morv_update/updates_dir.hpp"

namespace morv_update {

std::expected<std::filesystem::path, UpdateError> default_updates_dir() {
  const char* home = std::getenv("HOME");
  auto dir = morv_core::home_directory(home ? std::optional<std::string_view>(home) : std::nullopt);
  if (!dir) return std::unexpected(UpdateError::io("Application Support directory not found"));
  return *dir / "Library" / "Application Support" / "morv" / "updates";
}

}  // namespace morv_update
