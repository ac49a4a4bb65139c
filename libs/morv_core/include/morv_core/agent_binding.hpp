// An agent instance of a thread: one agent with its own conversation, its
// desired process state, last known turn and launch bookkeeping, and the
// provider's own conversation reference used to resume it. Plain values;
// the store owns the persisted list and changes it only through its
// operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/time.hpp"
#include "morv_core/uuid.hpp"

namespace morv_core {

// The agent's own conversation identity.
struct ProviderSessionRef {
  // Codex picks its conversation id itself; not learned yet.
  struct PendingIdentity {
    bool operator==(const PendingIdentity&) const = default;
  };
  // The Pi conversation id that we chose.
  struct Pi {
    Uuid session_id;
    bool operator==(const Pi&) const = default;
  };
  // The Codex conversation id as Codex reported it; any text.
  struct Codex {
    std::string thread_id;
    bool operator==(const Codex&) const = default;
  };
  // The Claude Code conversation id that we chose.
  struct Claude {
    Uuid session_id;
    bool operator==(const Claude&) const = default;
  };
  // A custom command: nothing we can resume.
  struct Unsupported {
    bool operator==(const Unsupported&) const = default;
  };
  using Variant = std::variant<PendingIdentity, Pi, Codex, Claude, Unsupported>;

  Variant value;

  ProviderSessionRef() = default;  // PendingIdentity
  ProviderSessionRef(PendingIdentity v) : value(v) {}
  ProviderSessionRef(Pi v) : value(v) {}
  ProviderSessionRef(Codex v) : value(std::move(v)) {}
  ProviderSessionRef(Claude v) : value(v) {}
  ProviderSessionRef(Unsupported v) : value(v) {}

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }

  // Equal when the same variant with the same identifier: the rule by which
  // two instances may not share one conversation.
  bool operator==(const ProviderSessionRef&) const = default;
};

enum class DesiredProcessState { Open, Closed };

enum class PersistedTurnHint { Idle, Working, Finished, Failed, Interrupted };

struct ThreadAgentBinding {
  AgentInstanceId id;
  ThreadId thread_id;
  // `agent_kind.key()` when the record was made; kept as stored, the store
  // finds instances by (thread, key).
  std::string agent_key;
  AgentKind agent_kind;
  ProviderSessionRef provider_ref;
  DesiredProcessState desired_process = DesiredProcessState::Closed;
  PersistedTurnHint last_turn = PersistedTurnHint::Idle;
  // Launch generation of the conversation; part of the event-file names.
  std::uint64_t generation = 1;
  bool started_once = false;
  Timestamp created_at{};
  Timestamp updated_at{};
  std::optional<Timestamp> last_started_at;
  std::optional<Timestamp> last_resumed_at;
  std::optional<std::int32_t> last_exit_code;
  std::optional<std::string> last_error;

  // A new closed, idle, never-started instance, created now, with a fresh
  // id and the provider reference the kind starts with: a new random
  // session UUID for Pi and Claude Code, pending for Codex, unsupported for
  // a custom command.
  static ThreadAgentBinding make(ThreadId thread_id, AgentKind agent, std::uint64_t generation);

  bool operator==(const ThreadAgentBinding&) const = default;
};

}  // namespace morv_core
