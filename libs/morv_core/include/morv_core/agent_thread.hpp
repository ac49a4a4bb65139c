// A thread of a project: one place where agents work, either a git worktree
// of the project's repository or the project directory itself. A plain
// value; the store owns the persisted list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/time.hpp"

namespace morv_core {

struct ThreadWorkspace {
  enum class Kind { GitWorktree, Directory };

  // Both kinds carry a path; the kind says which sort of thread it is.
  Kind kind = Kind::GitWorktree;
  std::filesystem::path path;

  static ThreadWorkspace git_worktree(std::filesystem::path path) {
    return {Kind::GitWorktree, std::move(path)};
  }
  static ThreadWorkspace directory(std::filesystem::path path) {
    return {Kind::Directory, std::move(path)};
  }
  bool is_git_worktree() const { return kind == Kind::GitWorktree; }

  bool operator==(const ThreadWorkspace&) const = default;
};

struct AgentThread {
  ThreadId id;
  ProjectId project_id;
  std::string title;
  ThreadWorkspace workspace;
  // The agent last chosen for the thread.
  std::optional<AgentKind> selected_agent;
  Timestamp created_at{};
  Timestamp updated_at{};

  bool operator==(const AgentThread&) const = default;
};

}  // namespace morv_core
