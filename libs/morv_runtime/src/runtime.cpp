// Construction, look-ups and events of the runtime, and the public
// `Runtime`, which hands each call to its core.
#include <fmt/format.h>

#include <utility>

#include "codex_watcher.hpp"
#include "morv_git/branch.hpp"
#include "runtime_core.hpp"

namespace morv_runtime {

RuntimeCore::RuntimeCore(morv_store::Store store, RuntimeDeps deps)
    : deps_(std::move(deps)),
      store_(std::make_shared<SharedStore>(std::move(store))),
      followed_reads_(store_->lock()->reads()),
      failed_codex_starts_(std::make_shared<FailedCodexStarts>()),
      events_(kEventCapacity),
      pty_(deps_.terminals ? deps_.terminals : std::make_shared<morv_pty::PtyManager>()) {}

morv_core::AppPrefs RuntimeCore::prefs() const { return store_->lock()->data().prefs; }

std::optional<morv_core::AgentKind> RuntimeCore::agent_for_thread(
    morv_core::ThreadId thread) const {
  return store_->lock()->agent_for_thread(thread);
}

bool RuntimeCore::has_saved_agent_session(morv_core::ThreadId thread,
                                          const morv_core::AgentKind& agent) const {
  using Ref = morv_core::ProviderSessionRef;
  auto store = store_->lock();
  const auto* binding = store->instance_of(thread, agent.key());
  if (binding == nullptr) return false;
  const auto& ref = binding->provider_ref;
  return binding->started_once &&
         (ref.is<Ref::Pi>() || ref.is<Ref::Codex>() || ref.is<Ref::Claude>());
}

Result<morv_core::AgentThread> RuntimeCore::thread(morv_core::ThreadId id) const {
  auto store = store_->lock();
  if (const auto* thread = store->thread(id)) return *thread;
  return morv_core::fail(fmt::format("thread not found: {}", id));
}

Result<morv_core::Project> RuntimeCore::project(morv_core::ProjectId id) const {
  auto store = store_->lock();
  if (const auto* project = store->project(id)) return *project;
  return morv_core::fail(fmt::format("project not found: {}", id));
}

Result<morv_core::Project> RuntimeCore::ensure_worktree_project(morv_core::ProjectId id) const {
  auto project = this->project(id);
  if (!project) return project;
  if (project->kind == morv_core::ProjectKind::Directory) {
    return morv_core::fail(
        fmt::format("Git worktrees are unavailable for directory project '{}'", project->name));
  }
  return project;
}

Result<std::vector<std::string>> RuntimeCore::list_branches(morv_core::ProjectId id) const {
  auto project = ensure_worktree_project(id);
  if (!project) return std::unexpected(project.error());
  auto branches = morv_git::branch::list_branches(project->main_path);
  if (!branches) return std::unexpected(Error::from(branches.error()));
  return *branches;
}

void RuntimeCore::send_event(const morv_core::Event& event) const { events_.send(event); }

EventReceiver RuntimeCore::subscribe_events() const { return events_.subscribe(); }

void RuntimeCore::emit_projects_changed() const {
  send_event(morv_core::event::ProjectsChanged{snapshot()});
}

void RuntimeCore::record_session(morv_core::TermSession session) {
  auto sessions = sessions_.lock();
  std::erase_if(*sessions, [&](const morv_core::TermSession& existing) {
    return existing.instance_id == session.instance_id;
  });
  sessions->push_back(std::move(session));
}

Runtime::Runtime(morv_store::Store store, RuntimeDeps deps)
    : core_(std::make_unique<RuntimeCore>(std::move(store), std::move(deps))) {}

Runtime::~Runtime() = default;

Result<void> Runtime::handle(morv_core::Command command) {
  return core_->handle(std::move(command));
}

morv_core::RuntimeSnapshot Runtime::snapshot() const { return core_->snapshot(); }
void Runtime::snapshot_into(morv_core::RuntimeSnapshot& out) const { core_->snapshot_into(out); }

std::uint64_t Runtime::records_version() const { return core_->records_version(); }

morv_core::AppPrefs Runtime::prefs() const { return core_->prefs(); }

void Runtime::reap_sessions() { core_->reap_sessions(); }

std::vector<FailedStart> Runtime::take_failed_starts() { return core_->take_failed_starts(); }

std::optional<morv_core::AgentKind> Runtime::agent_for_thread(morv_core::ThreadId thread) const {
  return core_->agent_for_thread(thread);
}

bool Runtime::has_saved_agent_session(morv_core::ThreadId thread,
                                      const morv_core::AgentKind& agent) const {
  return core_->has_saved_agent_session(thread, agent);
}

bool Runtime::state_file_changed() const { return core_->state_file_changed(); }

Result<morv_core::Project> Runtime::ensure_worktree_project(morv_core::ProjectId id) const {
  return core_->ensure_worktree_project(id);
}

const std::shared_ptr<morv_pty::PtyManager>& Runtime::pty() const { return core_->pty(); }

}  // namespace morv_runtime
