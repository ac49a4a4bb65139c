// Where the state file lives. The platform part (one `_linux` and one
// `_macos` file, only one of which is compiled in) picks the application
// data directory; the home-directory lookup is shared.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

namespace morv_store {

// HOME when set and not empty, else the account's home directory from the
// user database when that is not empty.
std::optional<std::filesystem::path> home_directory();

// The platform's data directory for Morv (already ending in "morv").
std::filesystem::path application_data_dir();

// Creates `dir` and every missing ancestor with mode 0700 before the umask
// (the state file may hold proxy credentials). An existing directory is
// fine; an existing non-directory is EEXIST.
[[nodiscard]] std::expected<void, std::error_code> create_private_directories(
    const std::filesystem::path& dir);

}  // namespace morv_store
