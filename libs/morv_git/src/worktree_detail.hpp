// What the worktree listing and the worktree changes share inside the
// library.
#pragma once

#include <expected>
#include <filesystem>
#include <morv_core/worktree_view.hpp>
#include <string>
#include <vector>

#include "morv_git/error.hpp"

namespace morv_git::worktree {

// The listing without the dirty flags; git lists the main worktree first,
// named here by its checkout.
[[nodiscard]] std::expected<std::vector<morv_core::WorktreeView>, GitError> list_entries(
    const std::filesystem::path& repo);

// Lexical parent, ignoring trailing separators ("/a/b/" -> "/a").
inline std::filesystem::path parent_of(const std::filesystem::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return std::filesystem::path(text).parent_path();
}

}  // namespace morv_git::worktree
