// Finding the repository a command works on, and the text form of paths in
// output lines and messages.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "morv_core/error.hpp"

namespace morv_cli {

// The top level of the working tree (main or linked worktree) containing
// `repo`, or the current directory when none is given. The current
// directory is read first in every case; its failure is the operating
// system's message, git's failure its own text.
[[nodiscard]] morv_core::Result<std::filesystem::path> resolve_repo(
    const std::optional<std::filesystem::path>& repo);

// The state file holds paths as UTF-8 text only; a path that is not would
// come back as a different path. Refused as "{what} is not valid UTF-8: {}"
// before anything is saved.
morv_core::Result<void> require_utf8_path(const std::filesystem::path& path, std::string_view what);

// The process's current directory.
[[nodiscard]] morv_core::Result<std::filesystem::path> current_directory();

}  // namespace morv_cli
