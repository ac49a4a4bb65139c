// Following what other programs save. The command-line tool adds projects
// and worktrees to the same state file while the desktop program runs; the
// desktop polls whether the file was replaced, or taken in by one of its
// own changes (which re-reads first), and then re-reads it here. The
// records come from the file, but a git project's rows come from the
// worktree cache, so every project whose cached worktrees no longer match
// its threads is refreshed as well. A thread removed elsewhere (`wt
// remove`) takes its agent with it, as a removal of the desktop's own does:
// left running, the agent would have no row to be reached or stopped from.
#include <algorithm>
#include <utility>

#include "morv_core/paths.hpp"
#include "morv_core/utf8.hpp"
#include "runtime_core.hpp"

namespace morv_runtime {
namespace {

// No list yet (a project added elsewhere); a git thread whose worktree is
// not listed (made elsewhere); a listed worktree without a thread (its
// thread removed elsewhere). A worktree whose path the state file cannot
// hold never gets a thread and does not count.
bool cache_is_stale(const morv_core::Project& project,
                    const std::vector<morv_core::AgentThread>& threads,
                    const WorktreeCache& cache) {
  const auto entry = cache.find(project.id);
  if (entry == cache.end()) return true;
  if (project.kind != morv_core::ProjectKind::Git) return false;
  const std::vector<morv_core::WorktreeView>& listed = entry->second;
  const auto of_project = [&](const morv_core::AgentThread& t) {
    return t.project_id == project.id && t.workspace.is_git_worktree();
  };
  for (const auto& thread : threads) {
    if (!of_project(thread)) continue;
    if (std::none_of(listed.begin(), listed.end(), [&](const morv_core::WorktreeView& view) {
          return morv_core::lexically_equal_paths(view.path, thread.workspace.path);
        })) {
      return true;
    }
  }
  return std::any_of(listed.begin(), listed.end(), [&](const morv_core::WorktreeView& view) {
    return morv_core::is_valid_utf8(view.path.native()) &&
           std::none_of(threads.begin(), threads.end(), [&](const morv_core::AgentThread& t) {
             return of_project(t) && morv_core::lexically_equal_paths(t.workspace.path, view.path);
           });
  });
}

}  // namespace

bool RuntimeCore::state_file_changed() const {
  auto store = std::as_const(*store_).lock();
  return store->reads() != followed_reads_.load() || store->file_replaced();
}

void RuntimeCore::drop_removed_threads(const std::vector<morv_core::ThreadId>& kept,
                                       const std::vector<morv_core::ProjectId>& projects) {
  const auto is_kept = [&](const morv_core::ThreadId& id) {
    return std::find(kept.begin(), kept.end(), id) != kept.end();
  };
  std::vector<morv_core::AgentInstanceId> orphans;
  {
    auto sessions = sessions_.lock();
    for (const auto& session : *sessions) {
      if (session.status.is<morv_core::SessionStatus::Running>() && !is_kept(session.thread_id)) {
        orphans.push_back(session.instance_id);
      }
    }
  }
  // Their instances went with the threads: there is nothing to mark closed.
  for (const auto& instance : orphans) (void)stop_agent_instance(instance, false);
  auto selection = selection_.lock();
  if (!selection->thread_id || is_kept(*selection->thread_id)) return;
  const bool project_kept =
      selection->project_id &&
      std::find(projects.begin(), projects.end(), *selection->project_id) != projects.end();
  selection->workspace_path.reset();
  selection->thread_id.reset();
  selection->session_id.reset();
  if (!project_kept) selection->project_id.reset();
}

Result<void> RuntimeCore::follow_state_file() {
  std::vector<morv_core::Project> stale;
  std::vector<morv_core::ThreadId> threads;
  std::vector<morv_core::ProjectId> projects;
  {
    auto store = store_->lock();
    if (auto reread = store->reread(); !reread) return std::unexpected(Error::from(reread.error()));
    followed_reads_ = store->reads();
    const morv_store::StoreData& data = store->data();
    for (const auto& thread : data.threads) threads.push_back(thread.id);
    for (const auto& project : data.projects) projects.push_back(project.id);
    auto cache = worktrees_.lock();
    std::erase_if(*cache, [&](const auto& entry) {
      return std::none_of(data.projects.begin(), data.projects.end(),
                          [&](const morv_core::Project& p) { return p.id == entry.first; });
    });
    for (const auto& project : data.projects) {
      if (cache_is_stale(project, data.threads, *cache)) stale.push_back(project);
    }
  }
  drop_removed_threads(threads, projects);
  Result<void> refreshed = refresh_projects(stale, "refresh after a state file change failed");
  emit_projects_changed();
  return refreshed;
}

}  // namespace morv_runtime
