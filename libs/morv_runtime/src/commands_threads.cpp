// Directory threads (created and removed by request; a git thread belongs to
// its worktree instead) and selecting a thread.
#include "commands.hpp"

namespace morv_runtime::commands {

Result<void> create_directory_thread(RuntimeCore& rt, const cmd::CreateDirectoryThread& c) {
  auto project = rt.project(c.project_id);
  if (!project) return std::unexpected(project.error());
  if (project->kind == morv_core::ProjectKind::Git) {
    return morv_core::fail("Git threads are created together with their worktree");
  }
  auto created = from_store(
      rt.store()->lock()->create_directory_thread(c.project_id, project->main_path, c.title));
  if (!created) return std::unexpected(created.error());
  if (auto selected = rt.select_thread(created->id); !selected) return selected;
  rt.emit_projects_changed();
  return {};
}

Result<void> remove_thread(RuntimeCore& rt, const cmd::RemoveThread& c) {
  auto thread = rt.thread(c.thread_id);
  if (!thread) return std::unexpected(thread.error());
  if (thread->workspace.is_git_worktree()) {
    return morv_core::fail("Git thread is owned by its worktree; remove the worktree instead");
  }
  if (auto stopped = rt.stop_agent_process_for_thread(c.thread_id, true); !stopped) {
    return stopped;
  }
  if (auto removed = from_store(rt.store()->lock()->remove_thread(c.thread_id)); !removed) {
    return removed;
  }
  {
    auto selection = rt.selection().lock();
    if (selection->thread_id == c.thread_id) {
      selection->project_id = thread->project_id;
      selection->workspace_path.reset();
      selection->thread_id.reset();
      selection->session_id.reset();
    }
  }
  rt.emit_projects_changed();
  return {};
}

Result<void> select_thread(RuntimeCore& rt, const cmd::SelectThread& c) {
  if (auto selected = rt.select_thread(c.thread_id); !selected) return selected;
  rt.emit_projects_changed();
  if (c.start_pi) return rt.start_agent(c.thread_id, morv_core::AgentKind::Pi{});
  return {};
}

}  // namespace morv_runtime::commands
