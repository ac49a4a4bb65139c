// Store operations on agent instances: creation, launches, exits, closing,
// turn hints and provider session references. Each changing operation
// keeps a copy of the instance list and puts it back when the save fails.
#include <algorithm>
#include <limits>

#include "store_locked.hpp"

namespace morv_store {

using namespace morv_core;

namespace {

// Every launch, exit and closing ends a turn that was still working.
void interrupt_working(ThreadAgentBinding& b) {
  if (b.last_turn == PersistedTurnHint::Working) b.last_turn = PersistedTurnHint::Interrupted;
}

// The next generation of a conversation; refused at the maximum, since a
// wrapped counter would reuse an earlier generation's event files.
StoreResult<std::uint64_t> next_generation(std::uint64_t generation) {
  if (generation == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(StoreError::generation_exhausted());
  }
  return generation + 1;
}

}  // namespace

bool Store::has_thread(const ThreadId& id) const { return thread(id) != nullptr; }

const ThreadAgentBinding* Store::instance(const AgentInstanceId& id) const {
  for (const ThreadAgentBinding& b : data_.agent_bindings) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

const ThreadAgentBinding* Store::instance_of(const ThreadId& thread_id,
                                             std::string_view agent_key) const {
  for (const ThreadAgentBinding& b : data_.agent_bindings) {
    if (b.thread_id == thread_id && b.agent_key == agent_key) return &b;
  }
  return nullptr;
}

// The writable forms of the look-ups, for the changes below.
ThreadAgentBinding* Store::find_instance(const AgentInstanceId& id) {
  return const_cast<ThreadAgentBinding*>(instance(id));
}

ThreadAgentBinding* Store::find_binding(const ThreadId& thread_id, const std::string& key) {
  return const_cast<ThreadAgentBinding*>(instance_of(thread_id, key));
}

template <class Change>
StoreResult<void> Store::change_instance(std::size_t index, Change change) {
  auto backup = data_.agent_bindings;
  change(data_.agent_bindings[index], now_utc());
  if (auto saved = save(); !saved) {
    data_.agent_bindings = std::move(backup);
    return saved;
  }
  return {};
}

StoreResult<ThreadAgentBinding> Store::create_agent_instance(ThreadId thread_id, AgentKind agent) {
  return locked([&]() -> StoreResult<ThreadAgentBinding> {
    if (!has_thread(thread_id)) return std::unexpected(StoreError::not_found());
    data_.agent_bindings.push_back(ThreadAgentBinding::make(thread_id, agent, 1));
    ThreadAgentBinding created = data_.agent_bindings.back();
    if (auto saved = save(); !saved) {
      data_.agent_bindings.pop_back();
      return std::unexpected(saved.error());
    }
    return created;
  });
}

std::vector<ThreadAgentBinding> Store::agent_bindings_for_thread(const ThreadId& thread_id) const {
  std::vector<ThreadAgentBinding> out;
  for (const ThreadAgentBinding& b : data_.agent_bindings) {
    if (b.thread_id == thread_id) out.push_back(b);
  }
  return out;
}

std::vector<ThreadAgentBinding> Store::desired_open_bindings() const {
  std::vector<ThreadAgentBinding> out;
  for (const ThreadAgentBinding& b : data_.agent_bindings) {
    if (b.desired_process == DesiredProcessState::Open) out.push_back(b);
  }
  return out;
}

StoreResult<PreparedLaunch> Store::prepare_agent_launch(ThreadId thread_id, AgentKind agent,
                                                        bool fresh) {
  return locked([&]() -> StoreResult<PreparedLaunch> {
    if (!has_thread(thread_id)) return std::unexpected(StoreError::not_found());
    auto backup = data_.agent_bindings;
    const std::string key = agent.key();
    std::size_t index = data_.agent_bindings.size();
    if (ThreadAgentBinding* found = find_binding(thread_id, key)) {
      index = static_cast<std::size_t>(found - data_.agent_bindings.data());
      if (fresh) {
        auto generation = next_generation(found->generation);
        if (!generation) return std::unexpected(generation.error());
        *found = ThreadAgentBinding::make(thread_id, agent, *generation);
      }
    } else {
      data_.agent_bindings.push_back(ThreadAgentBinding::make(thread_id, agent, 1));
    }
    return mark_launch(index, std::move(backup));
  });
}

StoreResult<PreparedLaunch> Store::prepare_agent_instance_launch(AgentInstanceId instance_id,
                                                                 bool fresh) {
  return locked([&]() -> StoreResult<PreparedLaunch> {
    ThreadAgentBinding* found = find_instance(instance_id);
    if (found == nullptr) return std::unexpected(StoreError::not_found());
    auto backup = data_.agent_bindings;
    const auto index = static_cast<std::size_t>(found - data_.agent_bindings.data());
    if (fresh) {
      auto generation = next_generation(found->generation);
      if (!generation) return std::unexpected(generation.error());
      ThreadAgentBinding replacement =
          ThreadAgentBinding::make(found->thread_id, found->agent_kind, *generation);
      replacement.id = found->id;
      *found = std::move(replacement);
    }
    return mark_launch(index, std::move(backup));
  });
}

StoreResult<PreparedLaunch> Store::mark_launch(std::size_t index,
                                               std::vector<ThreadAgentBinding> backup) {
  ThreadAgentBinding& b = data_.agent_bindings[index];
  const Timestamp now = now_utc();
  const bool started_before = b.started_once;
  b.desired_process = DesiredProcessState::Open;
  interrupt_working(b);
  b.started_once = true;
  b.last_started_at = now;
  if (started_before) b.last_resumed_at = now;
  b.last_exit_code.reset();
  b.last_error.reset();
  b.updated_at = now;
  PreparedLaunch prepared{b, started_before};
  if (auto saved = save(); !saved) {
    data_.agent_bindings = std::move(backup);
    return std::unexpected(saved.error());
  }
  return prepared;
}

StoreResult<void> Store::record_instance_launch_failure(AgentInstanceId instance_id,
                                                        bool started_before, std::string error) {
  return locked([&]() -> StoreResult<void> {
    ThreadAgentBinding* found = find_instance(instance_id);
    if (found == nullptr) return std::unexpected(StoreError::not_found());
    return change_instance(static_cast<std::size_t>(found - data_.agent_bindings.data()),
                           [&](ThreadAgentBinding& b, Timestamp now) {
                             b.last_error = std::move(error);
                             // A first launch that failed leaves the record as
                             // never started.
                             if (!started_before) {
                               b.started_once = false;
                               b.last_started_at.reset();
                             }
                             b.updated_at = now;
                           });
  });
}

StoreResult<void> Store::record_instance_exit(AgentInstanceId instance_id,
                                              std::optional<std::int32_t> exit_code,
                                              std::optional<std::string> error) {
  return locked([&]() -> StoreResult<void> {
    ThreadAgentBinding* found = find_instance(instance_id);
    if (found == nullptr) return std::unexpected(StoreError::not_found());
    return change_instance(static_cast<std::size_t>(found - data_.agent_bindings.data()),
                           [&](ThreadAgentBinding& b, Timestamp now) {
                             b.last_exit_code = exit_code;
                             b.last_error = std::move(error);
                             interrupt_working(b);
                             b.updated_at = now;
                           });
  });
}

StoreResult<void> Store::record_binding_exit(ThreadId thread_id, AgentKind agent,
                                             std::optional<std::int32_t> exit_code,
                                             std::optional<std::string> error) {
  return locked([&]() -> StoreResult<void> {
    ThreadAgentBinding* found = find_binding(thread_id, agent.key());
    if (found == nullptr) return {};
    return record_instance_exit(found->id, exit_code, std::move(error));
  });
}

StoreResult<void> Store::set_instance_closed(AgentInstanceId instance_id) {
  return locked([&]() -> StoreResult<void> {
    ThreadAgentBinding* found = find_instance(instance_id);
    if (found == nullptr) return std::unexpected(StoreError::not_found());
    return change_instance(static_cast<std::size_t>(found - data_.agent_bindings.data()),
                           [](ThreadAgentBinding& b, Timestamp now) {
                             b.desired_process = DesiredProcessState::Closed;
                             interrupt_working(b);
                             b.updated_at = now;
                           });
  });
}

StoreResult<void> Store::set_binding_closed(ThreadId thread_id, AgentKind agent) {
  return locked([&]() -> StoreResult<void> {
    ThreadAgentBinding* found = find_binding(thread_id, agent.key());
    if (found == nullptr) return {};
    return set_instance_closed(found->id);
  });
}

StoreResult<void> Store::set_instance_turn_hint(AgentInstanceId instance_id,
                                                PersistedTurnHint hint) {
  return locked([&]() -> StoreResult<void> {
    ThreadAgentBinding* found = find_instance(instance_id);
    if (found != nullptr && found->last_turn == hint) return {};
    if (found == nullptr) return std::unexpected(StoreError::not_found());
    return change_instance(static_cast<std::size_t>(found - data_.agent_bindings.data()),
                           [&](ThreadAgentBinding& b, Timestamp now) {
                             b.last_turn = hint;
                             b.updated_at = now;
                           });
  });
}

StoreResult<void> Store::set_instance_provider_ref(AgentInstanceId instance_id,
                                                   ProviderSessionRef reference) {
  return locked([&]() -> StoreResult<void> {
    // One conversation belongs to one instance: checked before anything else,
    // so a conflicting reference is refused even for an unknown instance.
    for (const ThreadAgentBinding& b : data_.agent_bindings) {
      if (b.id != instance_id && b.provider_ref == reference) {
        return std::unexpected(StoreError::provider_session_conflict());
      }
    }
    ThreadAgentBinding* found = find_instance(instance_id);
    if (found == nullptr) return std::unexpected(StoreError::not_found());
    return change_instance(static_cast<std::size_t>(found - data_.agent_bindings.data()),
                           [&](ThreadAgentBinding& b, Timestamp now) {
                             b.provider_ref = std::move(reference);
                             b.last_error.reset();
                             b.updated_at = now;
                           });
  });
}

}  // namespace morv_store
