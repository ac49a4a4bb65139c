// The threads of a git project's worktrees, kept the one way the desktop
// runtime's refresh and the command-line tool's `project add` both keep
// them. Works on a store the caller owns (not thread-safe; see store.hpp).
#pragma once

#include <filesystem>
#include <vector>

#include "morv_core/ids.hpp"
#include "morv_core/worktree_view.hpp"
#include "morv_store/store.hpp"

namespace morv_store {

// Ensures a thread for each listed worktree, in list order, titled after
// its directory. A worktree at a path that is not valid UTF-8 gets none:
// the state file is JSON text, which would name another path. Those paths
// are returned, in list order, for the caller to report; they never stop
// the others. The first store failure ends the walk, and the threads made
// before it stay.
[[nodiscard]] StoreResult<std::vector<std::filesystem::path>> ensure_worktree_threads(
    Store& store, const morv_core::ProjectId& id,
    const std::vector<morv_core::WorktreeView>& worktrees);

}  // namespace morv_store
