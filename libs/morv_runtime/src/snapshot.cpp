// The per-frame read model: copies taken under all four locks in their
// order, so that a snapshot never mixes two states of one request step.
#include <unordered_set>

#include "runtime_core.hpp"

namespace morv_runtime {

morv_core::RuntimeSnapshot RuntimeCore::snapshot() const {
  morv_core::RuntimeSnapshot result;
  auto store = store_->lock();
  auto worktrees = worktrees_.lock();
  auto sessions = sessions_.lock();
  result.selection = *selection_.lock();

  const auto& data = store->data();
  result.projects.reserve(data.projects.size());
  for (const auto& project : data.projects) {
    morv_core::ProjectSnapshot snap;
    snap.project = project;
    if (auto it = worktrees->find(project.id); it != worktrees->end()) snap.worktrees = it->second;
    std::unordered_set<morv_core::ThreadId> thread_ids;
    for (const auto& thread : data.threads) {
      if (thread.project_id != project.id) continue;
      snap.threads.push_back(thread);
      thread_ids.insert(thread.id);
    }
    for (const auto& binding : data.agent_bindings) {
      if (thread_ids.contains(binding.thread_id)) snap.bindings.push_back(binding);
    }
    for (const auto& session : *sessions) {
      if (session.project_id == project.id) snap.sessions.push_back(session);
    }
    result.projects.push_back(std::move(snap));
  }
  return result;
}

}  // namespace morv_runtime
