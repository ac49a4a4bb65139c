// The rules the desktop runtime and the command-line tool share when they
// register a directory as a project: which directory it is, and the names
// its project and worktree threads get. Pure functions apart from the
// canonical-path look-up; thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "morv_core/error.hpp"

namespace morv_store {

// The canonical form of the typed path, which must name a directory.
// Errors: the system's message under "open project directory {typed}", or
// "project path is not a directory: {canonical}".
[[nodiscard]] morv_core::Result<std::filesystem::path> resolve_project_directory(
    const std::filesystem::path& typed);

// The last component of `path` when it is an ordinary name ("/", "." and
// ".." are not) in valid UTF-8, else `fallback`.
std::string name_from_path(const std::filesystem::path& path, std::string_view fallback);

// A new project's name: its main path's last component, else "project".
inline std::string project_name(const std::filesystem::path& main_path) {
  return name_from_path(main_path, "project");
}

// A worktree thread's title: the worktree directory's name, else `fallback`.
inline std::string worktree_thread_title(const std::filesystem::path& worktree,
                                         std::string_view fallback = "worktree") {
  return name_from_path(worktree, fallback);
}

}  // namespace morv_store
