// Refreshing a project: the worktree list from git into the cache, then at
// least one thread per worktree (or one for a directory project). Threads
// are only ever added here.
#include <fmt/format.h>

#include "log_target.hpp"
#include "morv_core/log.hpp"
#include "morv_core/paths.hpp"
#include "morv_core/utf8.hpp"
#include "morv_git/worktree.hpp"
#include "morv_store/worktree_threads.hpp"
#include "runtime_core.hpp"

namespace morv_runtime {

using morv_core::names_directory;

Result<void> RuntimeCore::refresh_projects(const std::vector<morv_core::Project>& projects,
                                           std::string_view what) {
  std::optional<Error> first;
  for (const auto& project : projects) {
    auto refreshed = refresh_project_inner(project);
    if (refreshed) continue;
    morv_core::log::warn(kLogTarget, what,
                         {{"id", project.id.to_string()}, {"error", refreshed.error().message()}});
    if (!first && names_directory(project.main_path)) first = std::move(refreshed.error());
  }
  if (first) return std::unexpected(std::move(*first));
  return {};
}

Result<void> RuntimeCore::refresh_project(morv_core::ProjectId id) {
  auto project = this->project(id);
  if (!project) return std::unexpected(project.error());
  if (auto refreshed = refresh_project_inner(*project); !refreshed) return refreshed;
  emit_projects_changed();
  return {};
}

Result<void> RuntimeCore::refresh_project_inner(const morv_core::Project& project) {
  std::vector<morv_core::WorktreeView> list;
  if (project.kind == morv_core::ProjectKind::Directory) {
    if (!names_directory(project.main_path)) {
      return morv_core::fail(fmt::format("project directory is missing: {}",
                                         morv_core::utf8_lossy(project.main_path.native())));
    }
  } else {
    auto listed = morv_git::worktree::list_worktrees(project.main_path);
    if (!listed) return std::unexpected(Error::from(listed.error()));
    list = std::move(*listed);
  }
  (*worktrees_.lock())[project.id] = list;
  return reconcile_project_threads(project.id, project.kind, project.main_path, list);
}

Result<void> RuntimeCore::reconcile_project_threads(
    morv_core::ProjectId id, morv_core::ProjectKind kind, const std::filesystem::path& main_path,
    const std::vector<morv_core::WorktreeView>& worktrees) {
  auto store = store_->lock();
  if (kind == morv_core::ProjectKind::Directory) {
    for (const auto& thread : store->data().threads) {
      if (thread.project_id == id) return {};
    }
    auto created = store->create_directory_thread(id, main_path, std::nullopt);
    if (!created) return std::unexpected(Error::from(created.error()));
    return {};
  }
  auto not_utf8 = morv_store::ensure_worktree_threads(*store, id, worktrees);
  if (!not_utf8) return std::unexpected(Error::from(not_utf8.error()));
  for (const auto& path : *not_utf8) {
    morv_core::log::warn(kLogTarget, "worktree path is not valid UTF-8; no thread recorded",
                         {{"path", morv_core::path_text(path)}});
  }
  return {};
}

}  // namespace morv_runtime
