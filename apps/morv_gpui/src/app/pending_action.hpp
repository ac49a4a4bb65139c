// What the UI waits for, per queued action: the record kept under the
// action's number until its completion arrives. Its presence drives the
// duplicate guards and the queue chip; its kind decides how the completion
// is applied.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"

namespace morv_native {

namespace pending {
struct RefreshingProjects {};
struct LoadingBranches {
  morv_core::ProjectId project;
};
struct ScanningChanges {
  std::filesystem::path worktree;
};
struct LoadingDiff {
  std::filesystem::path worktree;
  std::filesystem::path file;
};
struct AddingProject {
  std::size_t count_before = 0;
};
struct OpeningThread {
  morv_core::ThreadId thread;
  ImVec2 anchor;
  bool open_picker = false;
};
struct StartingAgent {
  std::string agent_label;
  morv_core::ThreadId thread;
};
struct StoppingAgent {
  std::optional<morv_core::AgentKind> restart_agent;
  morv_core::ThreadId thread;
};
struct RemovingWorktree {
  std::filesystem::path path;
  morv_core::ProjectId project;
  ImVec2 anchor;
  bool force = false;
};
struct CreatingWorktree {};
struct CreatingThread {
  morv_core::ProjectId project;
};
struct RemovingThread {
  morv_core::ThreadId thread;
};
struct SavingDefaultBase {};
struct RemovingProject {};
struct SavingSettings {};
struct RevealingPath {};
struct ConfirmingUpdateHealth {};
// Another program replaced the state file: taking it in.
struct FollowingStateFile {};
}  // namespace pending

using PendingAction =
    std::variant<pending::RefreshingProjects, pending::LoadingBranches, pending::ScanningChanges,
                 pending::LoadingDiff, pending::AddingProject, pending::OpeningThread,
                 pending::StartingAgent, pending::StoppingAgent, pending::RemovingWorktree,
                 pending::CreatingWorktree, pending::CreatingThread, pending::RemovingThread,
                 pending::SavingDefaultBase, pending::RemovingProject, pending::SavingSettings,
                 pending::RevealingPath, pending::ConfirmingUpdateHealth,
                 pending::FollowingStateFile>;

// The text the queue chip shows for the action.
std::string pending_label(const PendingAction& action);

}  // namespace morv_native
