// The agent start flow up to the prepared instance. The order of the checks
// matters: agent events are read back before anything is decided, a Codex
// conversation whose id is still unknown is never silently replaced, an
// agent that already runs is only selected, and whatever runs otherwise is
// stopped (and its instance closed) before the new launch is prepared.
#include "start_flow.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "commands.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"
#include "morv_runtime/agent_events_ingest.hpp"
#include "morv_runtime/codex_watcher.hpp"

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

}  // namespace

namespace start_flow {

bool env_switch(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace start_flow

Result<void> Runtime::start_agent(ThreadId thread, const AgentKind& agent) {
  return start_agent_inner(thread, agent, false, true);
}

Result<void> Runtime::start_agent_inner(ThreadId thread, const AgentKind& agent, bool fresh,
                                        bool select) {
  return start_agent_inner_scoped(thread, agent, std::nullopt, fresh, select);
}

Result<void> Runtime::start_agent_instance_inner(AgentInstanceId instance, bool fresh,
                                                 bool select) {
  std::optional<ThreadAgentBinding> copy;
  {
    auto store = store_->lock();
    for (const auto& binding : store->data().agent_bindings) {
      if (binding.id == instance) {
        copy = binding;
        break;
      }
    }
  }
  if (!copy) return morv_core::fail(fmt::format("agent instance not found: {}", instance));
  return start_agent_inner_scoped(copy->thread_id, copy->agent_kind, instance, fresh, select);
}

Result<void> Runtime::start_agent_inner_scoped(ThreadId thread_id, const AgentKind& agent,
                                               std::optional<AgentInstanceId> instance, bool fresh,
                                               bool select) {
  using commands::from_store;

  reap_sessions();
  auto thread = this->thread(thread_id);
  if (!thread) return std::unexpected(thread.error());
  ingest_provider_events(*store_);
  ingest_turn_events(*store_);

  if (agent.is<AgentKind::Codex>()) {
    if (instance) {
      discover_pending_codex_binding(*store_, *instance);
    } else {
      std::vector<AgentInstanceId> codex;
      for (const auto& binding : store_->lock()->agent_bindings_for_thread(thread_id)) {
        if (binding.agent_kind.is<AgentKind::Codex>()) codex.push_back(binding.id);
      }
      for (const auto& id : codex) discover_pending_codex_binding(*store_, id);
    }
  }

  std::optional<morv_core::SessionId> running;
  {
    auto sessions = sessions_.lock();
    for (const auto& session : *sessions) {
      if (!session.status.is<SessionStatus::Running>()) continue;
      if (instance ? session.instance_id == *instance : session.thread_id == thread_id) {
        running = session.session_id;
        break;
      }
    }
  }

  if (!running) {
    std::optional<ThreadAgentBinding> examined;
    {
      auto store = store_->lock();
      const auto& bindings = store->data().agent_bindings;
      if (instance) {
        auto it = std::find_if(bindings.begin(), bindings.end(),
                               [&](const ThreadAgentBinding& b) { return b.id == *instance; });
        if (it != bindings.end()) examined = *it;
      }
      if (!examined) {
        std::string key = agent.key();
        auto it = std::find_if(bindings.begin(), bindings.end(), [&](const ThreadAgentBinding& b) {
          return b.thread_id == thread_id && b.agent_key == key;
        });
        if (it != bindings.end()) examined = *it;
      }
    }
    if (examined && !fresh && examined->started_once &&
        examined->provider_ref.is<ProviderSessionRef::PendingIdentity>()) {
      {
        auto store = store_->lock();
        if (instance) {
          (void)store->record_instance_exit(*instance, std::nullopt, std::string(kCodexPending));
        } else {
          (void)store->record_binding_exit(thread_id, agent, std::nullopt,
                                           std::string(kCodexPending));
        }
      }
      return morv_core::fail(kCodexPending);
    }
  }

  if (auto remembered = from_store(store_->lock()->set_agent_for_thread(thread_id, agent));
      !remembered) {
    return remembered;
  }

  if (running) {
    bool same_agent = false;
    {
      auto sessions = sessions_.lock();
      auto it = std::find_if(sessions->begin(), sessions->end(),
                             [&](const TermSession& s) { return s.session_id == *running; });
      // Two kinds are the same agent when they are the same variant and, for
      // a custom command, the same command and arguments.
      same_agent = it != sessions->end() && it->agent == agent;
    }
    if (same_agent && !fresh) {
      morv_core::log::info(kLogTarget, "agent already running for thread",
                           {{"thread_id", thread_id.to_string()},
                            {"path", morv_core::path_text(thread->workspace.path)},
                            {"agent", agent.label()}});
      if (select) {
        if (auto selected = select_thread(thread_id); !selected) return selected;
      }
      emit_projects_changed();
      return {};
    }
    auto stopped = instance ? stop_agent_instance(*instance, true)
                            : stop_agent_process_for_thread(thread_id, true);
    if (!stopped) return stopped;
  }

  auto prepared = instance
                      ? from_store(store_->lock()->prepare_agent_instance_launch(*instance, fresh))
                      : from_store(store_->lock()->prepare_agent_launch(thread_id, agent, fresh));
  if (!prepared) return std::unexpected(prepared.error());
  auto& [binding, started_before] = *prepared;
  bool resume = started_before && !binding.provider_ref.is<ProviderSessionRef::Unsupported>();

  return start_flow::launch(
      *this, start_flow::Prepared{std::move(*thread), agent, std::move(binding), resume, select});
}

}  // namespace morv_runtime
