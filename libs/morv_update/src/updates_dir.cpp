// Paths inside the updates directory, and the Linux placement rule.
#include "morv_update/updates_dir.hpp"

#include <string_view>

#include "updates_dir_choice.hpp"

namespace morv_update {

std::optional<std::filesystem::path> choose_linux_updates_dir(
    const char* xdg_data_home, const std::optional<std::filesystem::path>& home) {
  if (xdg_data_home && std::string_view(xdg_data_home).starts_with('/')) {
    return std::filesystem::path(xdg_data_home) / "morv" / "updates";
  }
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / "morv" / "updates";
}

std::filesystem::path transactions_dir(const std::filesystem::path& updates_dir) {
  return updates_dir / "transactions";
}

std::filesystem::path status_file_path(const std::filesystem::path& updates_dir) {
  return transactions_dir(updates_dir) / "current.json";
}

}  // namespace morv_update
