// Creating and removing a git project's worktrees. A worktree's thread comes
// and goes with it: creation reconciles the new thread through a refresh,
// removal stops its agent and removes the thread once git has removed the
// directory. A refusal by git changes nothing, unless nothing is left at
// the path: then only the thread remains to remove.
#include <fmt/format.h>

#include "commands.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"
#include "morv_core/paths.hpp"
#include "morv_git/path.hpp"
#include "morv_git/worktree.hpp"

namespace morv_runtime {

Result<void> RuntimeCore::create_worktree(morv_core::ProjectId project_id, const std::string& name,
                                          const std::optional<std::string>& base, bool start_pi) {
  auto project = ensure_worktree_project(project_id);
  if (!project) return std::unexpected(project.error());

  std::string chosen_base;
  if (base) {
    chosen_base = *base;
  } else if (project->quick_base) {
    chosen_base = *project->quick_base;
  } else {
    return morv_core::fail("quick base not set; pass base or SetQuickBase");
  }

  auto directory =
      morv_git::path::worktree_path(project->main_path, project->worktree_dir_template, name);
  send_event(morv_core::event::Progress{
      project_id,
      fmt::format("Creating {} from {}\u2026", morv_core::path_text(directory), chosen_base),
      false});

  const morv_git::NewWorktree request{project->main_path, morv_git::BranchName(name), directory,
                                      morv_git::BaseRef(chosen_base)};
  if (auto created = morv_git::worktree::create_worktree(request); !created) {
    return std::unexpected(Error::from(created.error()));
  }
  morv_core::log::info(
      kLogTarget, "worktree created",
      {{"name", name}, {"base", chosen_base}, {"path", morv_core::path_text(directory)}});

  auto thread = record_new_worktree_thread(project_id, directory);
  if (!thread) {
    discard_new_worktree(project_id, request);
    return std::unexpected(thread.error());
  }
  const auto thread_id = *thread;
  if (auto selected = select_thread(thread_id); !selected) return selected;

  emit_projects_changed();
  send_event(morv_core::event::Progress{project_id, "Done", true});

  if (start_pi) return start_agent(thread_id, morv_core::AgentKind::Pi{});
  return {};
}

Result<morv_core::ThreadId> RuntimeCore::record_new_worktree_thread(
    morv_core::ProjectId project_id, const std::filesystem::path& directory) {
  auto fresh = project(project_id);
  if (!fresh) return std::unexpected(fresh.error());
  if (auto refreshed = refresh_project_inner(*fresh); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  auto store = store_->lock();
  if (const auto* thread = store->thread_for_git_worktree(project_id, directory)) {
    return thread->id;
  }
  return morv_core::fail("new worktree thread was not reconciled");
}

void RuntimeCore::discard_new_worktree(morv_core::ProjectId project_id,
                                       const morv_git::NewWorktree& request) {
  // A worktree without its thread would be half-done work, and a retry of
  // the same name would find its path taken. git may list it by its
  // canonical path, which can be told only while it exists.
  const auto canonical = morv_core::canonical_path(request.path);
  if (auto discarded = morv_git::worktree::discard_created_worktree(request); !discarded) {
    morv_core::log::warn(
        kLogTarget, "could not take back the new worktree",
        {{"path", morv_core::path_text(request.path)}, {"error", discarded.error().message()}});
    return;
  }
  auto cache = worktrees_.lock();
  if (auto entry = cache->find(project_id); entry != cache->end()) {
    std::erase_if(entry->second, [&](const morv_core::WorktreeView& view) {
      return morv_core::lexically_equal_paths(view.path, request.path) ||
             (canonical && morv_core::lexically_equal_paths(view.path, *canonical));
    });
  }
}

namespace commands {

Result<void> remove_worktree(RuntimeCore& rt, const cmd::RemoveWorktree& c) {
  auto project = rt.ensure_worktree_project(c.project_id);
  if (!project) return std::unexpected(project.error());

  std::optional<morv_core::ThreadId> thread;
  {
    auto store = rt.store()->lock();
    if (const auto* found = store->thread_for_git_worktree(c.project_id, c.path)) {
      thread = found->id;
    }
  }
  // Threads keep canonical paths; once the directory is gone only this
  // form, taken now, still matches them.
  const std::filesystem::path thread_path = morv_core::weakly_canonical_path(c.path);

  if (auto removed = morv_git::worktree::remove_worktree(project->main_path, c.path, c.force);
      !removed) {
    // git knows no worktree where nothing is left (one deleted and pruned
    // outside): its thread can only go this way.
    if (!thread || !morv_core::nothing_at(c.path)) {
      return std::unexpected(Error::from(removed.error()));
    }
    morv_core::log::info(kLogTarget, "worktree already gone; removing its thread",
                         {{"path", morv_core::path_text(c.path)}});
  }

  if (thread) {
    if (auto stopped = rt.stop_agent_process_for_thread(*thread, true); !stopped) return stopped;
  }
  // Chosen under the lock, after git: a thread that another program
  // ensured for this worktree meanwhile goes too.
  auto dropped = from_store(rt.store()->lock()->remove_git_thread(c.project_id, thread_path));
  if (!dropped) return std::unexpected(dropped.error());
  if (auto forgotten = from_store(rt.store()->lock()->remove_agent_for_worktree(c.path));
      !forgotten) {
    return forgotten;
  }

  {
    auto selection = rt.selection().lock();
    // With no thread found and nothing selected both sides are absent, which
    // counts as the same: the selection then narrows to the project.
    if (selection->thread_id == thread) {
      selection->project_id = c.project_id;
      selection->workspace_path.reset();
      selection->thread_id.reset();
      selection->session_id.reset();
    }
  }
  return rt.refresh_project(c.project_id);
}

}  // namespace commands
}  // namespace morv_runtime
