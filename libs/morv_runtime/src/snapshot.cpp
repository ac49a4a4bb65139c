// The per-frame read model: copies taken under all four locks in their
// order, so that a snapshot never mixes two states of one request step.
#include <algorithm>
#include <vector>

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
  // The project's thread ids, sorted; one buffer for all projects, as the
  // snapshot is taken every frame.
  std::vector<morv_core::ThreadId> thread_ids;
  for (const auto& project : data.projects) {
    morv_core::ProjectSnapshot& snap = result.projects.emplace_back();
    snap.project = project;
    if (auto it = worktrees->find(project.id); it != worktrees->end()) snap.worktrees = it->second;
    thread_ids.clear();
    for (const auto& thread : data.threads) {
      if (thread.project_id != project.id) continue;
      snap.threads.push_back(thread);
      thread_ids.push_back(thread.id);
    }
    std::sort(thread_ids.begin(), thread_ids.end());
    for (const auto& binding : data.agent_bindings) {
      if (std::binary_search(thread_ids.begin(), thread_ids.end(), binding.thread_id))
        snap.bindings.push_back(binding);
    }
    for (const auto& session : *sessions) {
      if (session.project_id == project.id) snap.sessions.push_back(session);
    }
  }
  return result;
}

}  // namespace morv_runtime
