// The per-frame read model: copies taken under all four locks in their
// order, so that a snapshot never mixes two states of one request step.
#include <algorithm>
#include <utility>
#include <vector>

#include "runtime_core.hpp"

namespace morv_runtime {

namespace {

// Makes `to` equal to `from`. Most of a snapshot is as it was a frame ago,
// and comparing reads what copying would write (paths copy component by
// component): the frame's snapshot costs under half of what plain copies
// cost (apps/morv_gpui/bench/ledger.md).
template <class T>
void assign_changed(T& to, const T& from) {
  if (!(to == from)) to = from;
}

// Makes `out` the elements of `in` that `keep` accepts, in order. Elements
// are copied over the ones already there, which keeps their buffers.
template <class T, class Keep>
void assign_kept(std::vector<T>& out, const std::vector<T>& in, Keep keep) {
  std::size_t n = 0;
  for (const T& item : in) {
    if (!keep(item)) continue;
    if (n < out.size()) {
      assign_changed(out[n], item);
    } else {
      out.push_back(item);
    }
    ++n;
  }
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
}

}  // namespace

morv_core::RuntimeSnapshot RuntimeCore::snapshot() const {
  morv_core::RuntimeSnapshot result;
  snapshot_into(result);
  return result;
}

std::uint64_t RuntimeCore::records_version() const {
  return store_->writes() + worktrees_.writes() + sessions_.writes() + selection_.writes();
}

void RuntimeCore::snapshot_into(morv_core::RuntimeSnapshot& out) const {
  // Read-only guards: a snapshot leaves `records_version` as it was.
  auto store = std::as_const(*store_).lock();
  auto worktrees = std::as_const(worktrees_).lock();
  auto sessions = std::as_const(sessions_).lock();
  assign_changed(out.selection, *std::as_const(selection_).lock());

  const auto& data = store->data();
  out.projects.resize(data.projects.size());
  // The project's thread ids, sorted; one buffer for all projects.
  std::vector<morv_core::ThreadId> thread_ids;
  for (std::size_t i = 0; i < data.projects.size(); ++i) {
    const morv_core::Project& project = data.projects[i];
    morv_core::ProjectSnapshot& snap = out.projects[i];
    assign_changed(snap.project, project);
    if (auto it = worktrees->find(project.id); it != worktrees->end()) {
      assign_changed(snap.worktrees, it->second);
    } else {
      snap.worktrees.clear();
    }
    assign_kept(snap.threads, data.threads,
                [&](const morv_core::AgentThread& t) { return t.project_id == project.id; });
    thread_ids.clear();
    for (const auto& thread : snap.threads) thread_ids.push_back(thread.id);
    std::sort(thread_ids.begin(), thread_ids.end());
    assign_kept(snap.bindings, data.agent_bindings, [&](const morv_core::ThreadAgentBinding& b) {
      return std::binary_search(thread_ids.begin(), thread_ids.end(), b.thread_id);
    });
    assign_kept(snap.sessions, *sessions,
                [&](const morv_core::TermSession& s) { return s.project_id == project.id; });
  }
}

}  // namespace morv_runtime
