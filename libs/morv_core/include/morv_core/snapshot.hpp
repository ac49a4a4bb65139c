// The read model that the views draw every frame: one `ProjectSnapshot` per
// project with its cached worktrees, threads, agent instances and terminal
// sessions, plus the in-memory selection. Plain copies, taken by the runtime
// under its locks; they share nothing with the runtime afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "morv_core/agent_binding.hpp"
#include "morv_core/agent_thread.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/project.hpp"
#include "morv_core/term_session.hpp"
#include "morv_core/worktree_view.hpp"

namespace morv_core {

// What the user has selected; never persisted as such (the store keeps only
// the last selected thread). All fields are absent at start.
struct Selection {
  // The selected thread's working directory.
  std::optional<std::filesystem::path> workspace_path;
  std::optional<ProjectId> project_id;
  std::optional<ThreadId> thread_id;
  // The running terminal session shown for the selected thread.
  std::optional<SessionId> session_id;

  bool operator==(const Selection&) const = default;
};

struct ProjectSnapshot {
  Project project;
  // The last successful refresh's list, in git's order; empty when none.
  std::vector<WorktreeView> worktrees;
  // In state-file order.
  std::vector<AgentThread> threads;
  // The instances of `threads`, in state-file order.
  std::vector<ThreadAgentBinding> bindings;
  // Every session record of the project, in the order they were recorded,
  // whatever their status (a removed thread's records included).
  std::vector<TermSession> sessions;

  bool operator==(const ProjectSnapshot&) const = default;
};

struct RuntimeSnapshot {
  std::vector<ProjectSnapshot> projects;  // state-file order
  Selection selection;

  bool operator==(const RuntimeSnapshot&) const = default;
};

}  // namespace morv_core
