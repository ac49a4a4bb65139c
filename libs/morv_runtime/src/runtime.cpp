// Construction, look-ups and events of the runtime.
#include "morv_runtime/runtime.hpp"

#include <fmt/format.h>

#include <utility>

#include "morv_git/branch.hpp"

namespace morv_runtime {

Runtime::Runtime(morv_store::Store store)
    : store_(std::make_shared<SharedStore>(std::move(store))),
      events_(kEventCapacity),
      pty_(std::make_shared<morv_pty::PtyManager>()) {}

morv_core::AppPrefs Runtime::prefs() const { return store_->lock()->data().prefs; }

std::optional<morv_core::AgentKind> Runtime::agent_for_thread(morv_core::ThreadId thread) const {
  return store_->lock()->agent_for_thread(thread);
}

bool Runtime::has_saved_agent_session(morv_core::ThreadId thread,
                                      const morv_core::AgentKind& agent) const {
  using Ref = morv_core::ProviderSessionRef;
  std::string key = agent.key();
  auto store = store_->lock();
  for (const auto& binding : store->data().agent_bindings) {
    if (binding.thread_id != thread || binding.agent_key != key) continue;
    const auto& ref = binding.provider_ref;
    return binding.started_once &&
           (ref.is<Ref::Pi>() || ref.is<Ref::Codex>() || ref.is<Ref::Claude>());
  }
  return false;
}

Result<morv_core::AgentThread> Runtime::thread(morv_core::ThreadId id) const {
  auto store = store_->lock();
  for (const auto& thread : store->data().threads) {
    if (thread.id == id) return thread;
  }
  return morv_core::fail(fmt::format("thread not found: {}", id));
}

Result<morv_core::Project> Runtime::project(morv_core::ProjectId id) const {
  auto store = store_->lock();
  for (const auto& project : store->data().projects) {
    if (project.id == id) return project;
  }
  return morv_core::fail(fmt::format("project not found: {}", id));
}

Result<morv_core::Project> Runtime::ensure_worktree_project(morv_core::ProjectId id) const {
  auto project = this->project(id);
  if (!project) return project;
  if (project->kind == morv_core::ProjectKind::Directory) {
    return morv_core::fail(
        fmt::format("Git worktrees are unavailable for directory project '{}'", project->name));
  }
  return project;
}

Result<std::vector<std::string>> Runtime::list_branches(morv_core::ProjectId id) const {
  auto project = ensure_worktree_project(id);
  if (!project) return std::unexpected(project.error());
  auto branches = morv_git::branch::list_branches(project->main_path);
  if (!branches) return std::unexpected(Error::from(branches.error()));
  return *branches;
}

void Runtime::send_event(const morv_core::Event& event) const { events_.send(event); }

EventReceiver Runtime::subscribe_events() const { return events_.subscribe(); }

void Runtime::emit_projects_changed() const {
  send_event(morv_core::event::ProjectsChanged{snapshot()});
}

void Runtime::record_session(morv_core::TermSession session) {
  auto sessions = sessions_.lock();
  std::erase_if(*sessions, [&](const morv_core::TermSession& existing) {
    return existing.instance_id == session.instance_id;
  });
  sessions->push_back(std::move(session));
}

}  // namespace morv_runtime
