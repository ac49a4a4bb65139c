// Construction of new agent-instance records.
#include "morv_core/agent_binding.hpp"

namespace morv_core {
namespace {

ProviderSessionRef initial_provider_ref(const AgentKind& agent) {
  if (agent.is<AgentKind::Pi>()) return ProviderSessionRef::Pi{Uuid::new_v4()};
  if (agent.is<AgentKind::Codex>()) return ProviderSessionRef::PendingIdentity{};
  if (agent.is<AgentKind::Claude>()) return ProviderSessionRef::Claude{Uuid::new_v4()};
  return ProviderSessionRef::Unsupported{};
}

}  // namespace

ThreadAgentBinding ThreadAgentBinding::make(ThreadId thread_id, AgentKind agent,
                                            std::uint64_t generation) {
  const Timestamp now = now_utc();
  ThreadAgentBinding b;
  b.id = AgentInstanceId::random();
  b.thread_id = thread_id;
  b.agent_key = agent.key();
  b.provider_ref = initial_provider_ref(agent);
  b.agent_kind = std::move(agent);
  b.desired_process = DesiredProcessState::Closed;
  b.last_turn = PersistedTurnHint::Idle;
  b.generation = generation;
  b.started_once = false;
  b.created_at = now;
  b.updated_at = now;
  return b;
}

}  // namespace morv_core
