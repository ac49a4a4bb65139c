// Working-tree status: one `git status` run turned into the sorted list of
// changed paths that the changes view, the dirty flag of the worktree list
// and the file diff start from. Records are plain values; the parser is pure
// and thread-safe, `worktree_changes` blocks while git runs.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morv_git/error.hpp"

namespace morv_git {

enum class ChangeKind {
  added,
  modified,
  deleted,
  renamed,
  copied,
  type_changed,
  unmerged,
  untracked
};

// `path` and `old_path` are the exact bytes git printed, which need not be
// UTF-8 (file names are bytes): use them to reach the file, and
// `display_path` of them wherever they are shown.
struct ChangedFile {
  std::string path;                     // worktree-relative, "/"-separated
  std::optional<std::string> old_path;  // source of a rename or copy
  char32_t index_status = U' ';         // git's X letter
  char32_t worktree_status = U' ';      // git's Y letter
  ChangeKind kind = ChangeKind::modified;

  bool operator==(const ChangedFile&) const = default;
};

// A path as text for showing: each invalid UTF-8 sequence becomes U+FFFD.
// Two different paths may show the same.
std::string display_path(std::string_view path);

namespace diff {

// Runs "status --porcelain=v1 -z --untracked-files=all" in `worktree`; git's
// failure is returned unchanged.
[[nodiscard]] std::expected<std::vector<ChangedFile>, GitError> worktree_changes(
    const std::filesystem::path& worktree);

// Parses the NUL-separated short status as git printed it, paths byte for
// byte; unreadable fields are skipped. The result is sorted stably by path,
// component by component.
std::vector<ChangedFile> parse_porcelain_status(std::string_view output);

}  // namespace diff
}  // namespace morv_git
