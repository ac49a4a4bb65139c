// One thread per listed worktree.
#include "morv_store/worktree_threads.hpp"

#include "morv_core/utf8.hpp"
#include "morv_store/project_paths.hpp"

namespace morv_store {

StoreResult<std::vector<std::filesystem::path>> ensure_worktree_threads(
    Store& store, const morv_core::ProjectId& id,
    const std::vector<morv_core::WorktreeView>& worktrees) {
  std::vector<std::filesystem::path> not_utf8;
  for (const morv_core::WorktreeView& worktree : worktrees) {
    if (!morv_core::is_valid_utf8(worktree.path.native())) {
      not_utf8.push_back(worktree.path);
      continue;
    }
    auto thread = store.ensure_git_thread(id, worktree.path, worktree_thread_title(worktree.path));
    if (!thread) return std::unexpected(std::move(thread.error()));
  }
  return not_utf8;
}

}  // namespace morv_store
