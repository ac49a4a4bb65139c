#include "app/pending_action.hpp"

#include <vector>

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

std::vector<std::string> components(const std::filesystem::path& p) {
  std::vector<std::string> parts;
  const std::string& s = p.native();
  std::size_t i = 0;
  if (!s.empty() && s[0] == '/') {
    parts.emplace_back("/");
    while (i < s.size() && s[i] == '/') ++i;
  } else if (s.starts_with("./") || s == ".") {
    parts.emplace_back(".");
    i = 1;
  }
  while (i < s.size()) {
    std::size_t end = s.find('/', i);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(i, end - i);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    i = end + 1;
  }
  return parts;
}

}  // namespace

std::string pending_label(const PendingAction& action) { return std::visit(Label{}, action); }

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

}  // namespace morv_native
