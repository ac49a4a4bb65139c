// Finding the repository a command works on, and the text form of paths in
// output lines and messages.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "morv_core/error.hpp"

namespace morv_cli {

// The top level of the working tree (main or linked worktree) containing
// `repo`, or the current directory when none is given. The current
// directory is read first in every case; its failure is the operating
// system's message, git's failure its own text.
morv_core::Result<std::filesystem::path> resolve_repo(
    const std::optional<std::filesystem::path>& repo);

// The process's current directory.
morv_core::Result<std::filesystem::path> current_directory();

}  // namespace morv_cli
