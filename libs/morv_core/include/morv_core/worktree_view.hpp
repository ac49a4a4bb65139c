// One entry of a repository's worktree list, as the git integration reports
// it and the runtime caches and publishes it. A plain value: copy freely.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morv_core {

struct WorktreeView {
  std::filesystem::path path;         // the worktree directory exactly as git listed it
  std::optional<std::string> branch;  // without "refs/heads/"; none when detached
  bool is_main = false;               // the worktree at the repository path the list was made for
  bool dirty = false;                 // had working-tree changes at listing time; never for bare
  bool locked = false;
  bool bare = false;

  bool operator==(const WorktreeView&) const = default;
};

}  // namespace morv_core
