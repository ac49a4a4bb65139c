#include "app/pending_action.hpp"

namespace morv_native {
namespace {

struct Label {
  std::string operator()(const pending::RefreshingProjects&) const { return "Refreshing projects"; }
  std::string operator()(const pending::LoadingBranches&) const { return "Loading branches"; }
  std::string operator()(const pending::ScanningChanges&) const { return "Scanning changes"; }
  std::string operator()(const pending::LoadingDiff&) const { return "Loading diff"; }
  std::string operator()(const pending::AddingProject&) const { return "Adding project"; }
  std::string operator()(const pending::OpeningThread&) const { return "Opening thread"; }
  std::string operator()(const pending::StartingAgent&) const { return "Starting agent"; }
  std::string operator()(const pending::StoppingAgent& a) const {
    return a.restart_agent ? "Restarting agent" : "Stopping agent";
  }
  std::string operator()(const pending::RemovingWorktree& a) const {
    return a.force ? "Force removing worktree" : "Removing worktree";
  }
  std::string operator()(const pending::CreatingWorktree&) const { return "Creating worktree"; }
  std::string operator()(const pending::CreatingThread&) const { return "Creating thread"; }
  std::string operator()(const pending::RemovingThread&) const { return "Removing thread"; }
  std::string operator()(const pending::SavingDefaultBase&) const { return "Saving default base"; }
  std::string operator()(const pending::RemovingProject&) const { return "Removing project"; }
  std::string operator()(const pending::SavingSettings&) const { return "Saving settings"; }
  std::string operator()(const pending::RevealingPath&) const { return "Revealing path"; }
  std::string operator()(const pending::ConfirmingUpdateHealth&) const {
    return "Confirming update health";
  }
  std::string operator()(const pending::FollowingStateFile&) const { return "Loading projects"; }
};

}  // namespace

std::string pending_label(const PendingAction& action) { return std::visit(Label{}, action); }

}  // namespace morv_native
