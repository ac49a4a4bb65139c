// The agent start flow up to the prepared instance. The order of the checks
// matters: agent events are read back before anything is decided, a Codex
// conversation whose id is still unknown is never silently replaced, an
// agent that already runs is only selected, and whatever runs otherwise is
// stopped (and its instance closed) before the new launch is prepared.
#include "start_flow.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "agent_events_ingest.hpp"
#include "codex_watcher.hpp"
#include "commands.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"

namespace morv_runtime {
namespace {

using morv_core::AgentInstanceId;
using morv_core::AgentKind;
using morv_core::ProviderSessionRef;
using morv_core::SessionStatus;
using morv_core::TermSession;
using morv_core::ThreadAgentBinding;
using morv_core::ThreadId;

constexpr const char* kCodexPending =
    "Codex session identity is still being reconciled; refusing to start a different "
    "conversation";

// One start: the thread and agent, and the one stored instance when the
// start names it (none: the thread's instance of the agent).
struct StartRequest {
  ThreadId thread;
  AgentKind agent;
  std::optional<AgentInstanceId> instance;
  StartOptions options;
};

// Before anything is decided: what the agents reported, and for Codex the
// conversation ids learned from its own files since.
void read_back_agent_events(RuntimeCore& rt, const StartRequest& r) {
  ingest_provider_events(*rt.store());
  ingest_turn_events(*rt.store());
  if (!r.agent.is<AgentKind::Codex>()) return;
  const auto home = codex_home(rt.deps().env);
  if (r.instance) {
    discover_pending_codex_binding(*rt.store(), *r.instance, home);
    return;
  }
  std::vector<AgentInstanceId> codex;
  for (const auto& binding : rt.store()->lock()->agent_bindings_for_thread(r.thread)) {
    if (binding.agent_kind.is<AgentKind::Codex>()) codex.push_back(binding.id);
  }
  for (const auto& id : codex) discover_pending_codex_binding(*rt.store(), id, home);
}

std::optional<morv_core::SessionId> running_session(RuntimeCore& rt, const StartRequest& r) {
  auto sessions = rt.sessions().lock();
  for (const auto& session : *sessions) {
    if (!session.status.is<SessionStatus::Running>()) continue;
    if (r.instance ? session.instance_id == *r.instance : session.thread_id == r.thread) {
      return session.session_id;
    }
  }
  return std::nullopt;
}

// The instance's last launch, when reaping found it failed at start and
// its watcher has not taken it back yet (it had ended or never started):
// taken back here. Codex wrote no session file for it, or step one's
// discovery would have bound the conversation.
bool took_back_failed_start(RuntimeCore& rt, morv_store::Store& store,
                            const ThreadAgentBinding& instance) {
  std::vector<morv_core::SessionId> launches;
  for (const auto& session : *rt.sessions().lock()) {
    if (session.instance_id == instance.id) launches.push_back(session.session_id);
  }
  for (const auto& session : launches) {
    if (auto failed = rt.failed_codex_starts()->take(session)) {
      return take_back_failed_codex_start(store, instance.id, instance.generation,
                                          std::move(*failed));
    }
  }
  return false;
}

// A Codex conversation whose id is still unknown must not be replaced by a
// new one without the user asking for a fresh start: the refusal is also
// written as the instance's last exit. A launch that failed at start opened
// no conversation, so it is no reason to refuse.
Result<void> refuse_pending_codex_identity(RuntimeCore& rt, const StartRequest& r) {
  if (r.options.fresh) return {};
  auto store = rt.store()->lock();
  const ThreadAgentBinding* examined = r.instance ? store->instance(*r.instance) : nullptr;
  if (examined == nullptr) examined = store->instance_of(r.thread, r.agent.key());
  if (examined == nullptr || !examined->started_once ||
      !examined->provider_ref.is<ProviderSessionRef::PendingIdentity>()) {
    return {};
  }
  if (took_back_failed_start(rt, *store, *examined)) return {};
  if (r.instance) {
    (void)store->record_instance_exit(*r.instance, std::nullopt, std::string(kCodexPending));
  } else {
    (void)store->record_binding_exit(r.thread, r.agent, std::nullopt, std::string(kCodexPending));
  }
  return morv_core::fail(kCodexPending);
}

// Whether the running session already is the requested agent, which is then
// left running. Two kinds are the same agent when they are the same variant
// and, for a custom command, the same command and arguments.
bool runs_requested_agent(RuntimeCore& rt, const StartRequest& r,
                          const morv_core::SessionId& running) {
  if (r.options.fresh) return false;
  auto sessions = rt.sessions().lock();
  auto it = std::find_if(sessions->begin(), sessions->end(),
                         [&](const TermSession& s) { return s.session_id == running; });
  return it != sessions->end() && it->agent == r.agent;
}

Result<void> keep_running(RuntimeCore& rt, const StartRequest& r,
                          const morv_core::AgentThread& thread) {
  morv_core::log::info(kLogTarget, "agent already running for thread",
                       {{"thread_id", r.thread.to_string()},
                        {"path", morv_core::path_text(thread.workspace.path)},
                        {"agent", r.agent.label()}});
  if (r.options.select) {
    if (auto selected = rt.select_thread(r.thread); !selected) return selected;
  }
  rt.emit_projects_changed();
  return {};
}

// Marks the launch in the store and decides whether it resumes.
Result<start_flow::Prepared> prepare(RuntimeCore& rt, const StartRequest& r,
                                     morv_core::AgentThread thread) {
  using commands::from_store;
  auto prepared = r.instance ? from_store(rt.store()->lock()->prepare_agent_instance_launch(
                                   *r.instance, r.options.fresh))
                             : from_store(rt.store()->lock()->prepare_agent_launch(
                                   r.thread, r.agent, r.options.fresh));
  if (!prepared) return std::unexpected(prepared.error());
  auto& [binding, started_before] = *prepared;
  const bool resume = started_before && !binding.provider_ref.is<ProviderSessionRef::Unsupported>();
  return start_flow::Prepared{std::move(thread), r.agent, std::move(binding), resume,
                              r.options.select};
}

Result<void> start(RuntimeCore& rt, const StartRequest& r) {
  rt.reap_sessions();
  auto thread = rt.thread(r.thread);
  if (!thread) return std::unexpected(thread.error());
  read_back_agent_events(rt, r);

  const std::optional<morv_core::SessionId> running = running_session(rt, r);
  if (!running) {
    if (auto allowed = refuse_pending_codex_identity(rt, r); !allowed) return allowed;
  }
  if (auto remembered =
          commands::from_store(rt.store()->lock()->set_agent_for_thread(r.thread, r.agent));
      !remembered) {
    return remembered;
  }
  if (running) {
    if (runs_requested_agent(rt, r, *running)) return keep_running(rt, r, *thread);
    auto stopped = r.instance ? rt.stop_agent_instance(*r.instance, true)
                              : rt.stop_agent_process_for_thread(r.thread, true);
    if (!stopped) return stopped;
  }
  auto prepared = prepare(rt, r, std::move(*thread));
  if (!prepared) return std::unexpected(prepared.error());
  return start_flow::launch(rt, std::move(*prepared));
}

}  // namespace

Result<void> RuntimeCore::start_agent(ThreadId thread, const AgentKind& agent,
                                      StartOptions options) {
  return start(*this, StartRequest{thread, agent, std::nullopt, options});
}

Result<void> RuntimeCore::start_agent_instance(AgentInstanceId instance, StartOptions options) {
  std::optional<ThreadAgentBinding> copy;
  if (const auto* found = store_->lock()->instance(instance)) copy = *found;
  if (!copy) return morv_core::fail(fmt::format("agent instance not found: {}", instance));
  return start(*this, StartRequest{copy->thread_id, copy->agent_kind, instance, options});
}

}  // namespace morv_runtime
