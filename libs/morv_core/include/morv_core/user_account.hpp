// The user's home directory and login shell from the environment and the
// user database, looked up the same way by the store, the runtime and the
// terminal layer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morv_core {

// The current user's entry in the user database; fields may be empty. None
// when the database has no entry for the user.
struct AccountEntry {
  std::string home;
  std::string shell;
};
std::optional<AccountEntry> current_account();

// `home_variable` (the value of HOME) when present and not empty, else the
// account's home when that is not empty; none otherwise.
std::optional<std::filesystem::path> home_directory(std::optional<std::string_view> home_variable);

}  // namespace morv_core
