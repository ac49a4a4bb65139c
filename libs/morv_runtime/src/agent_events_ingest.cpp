// Turn and provider event files read back into the store.
#include "agent_events_ingest.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "agent_events.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"

namespace morv_runtime {
namespace {

using morv_core::PersistedTurnHint;
using morv_core::ProviderSessionRef;

struct Entry {
  morv_core::AgentInstanceId instance;
  morv_core::ThreadId thread;
  std::uint64_t generation;
  std::filesystem::path instance_file;
  std::filesystem::path thread_file;
};

// The instance's file when it can be read at all (even when it says
// nothing useful), else the per-thread file.
std::optional<std::string> read_entry(const Entry& entry, const EventFileReader& read) {
  const auto read_one = [&](const std::filesystem::path& path) {
    return read ? read(path) : read_agent_file_text(path);
  };
  if (auto text = read_one(entry.instance_file)) return text;
  return read_one(entry.thread_file);
}

// The instance as the entry saw it: same id, same generation.
const morv_core::ThreadAgentBinding* current(const morv_store::Store& store, const Entry& entry) {
  const auto* binding = store.instance(entry.instance);
  return binding != nullptr && binding->generation == entry.generation ? binding : nullptr;
}

}  // namespace

std::optional<PersistedTurnHint> turn_hint_of_record(std::string_view text) {
  const auto word = state_record_word(text);
  if (!word) return std::nullopt;
  if (*word == "idle") return PersistedTurnHint::Idle;
  if (*word == "working") return PersistedTurnHint::Working;
  if (*word == "finished") return PersistedTurnHint::Finished;
  return PersistedTurnHint::Failed;
}

void ingest_turn_events(Guarded<morv_store::Store>& store, const EventFileReader& read) {
  std::vector<Entry> entries;
  {
    auto locked = store.lock();
    for (const auto& binding : locked->data().agent_bindings) {
      entries.push_back({binding.id, binding.thread_id, binding.generation,
                         locked->instance_turn_event_path(binding.id, binding.generation),
                         locked->turn_event_path(binding.thread_id, binding.generation)});
    }
  }
  for (const auto& entry : entries) {
    const auto text = read_entry(entry, read);
    if (!text) continue;
    const auto hint = turn_hint_of_record(*text);
    if (!hint) continue;
    auto locked = store.lock();
    if (current(*locked, entry) == nullptr) continue;
    if (auto saved = locked->set_instance_turn_hint(entry.instance, *hint); !saved) {
      morv_core::log::warn(
          kLogTarget, "persist recovered turn state failed",
          {{"thread_id", entry.thread.to_string()}, {"error", saved.error().message()}});
    }
  }
}

void ingest_provider_events(Guarded<morv_store::Store>& store, const EventFileReader& read) {
  std::vector<Entry> entries;
  {
    auto locked = store.lock();
    for (const auto& binding : locked->data().agent_bindings) {
      if (!binding.provider_ref.is<ProviderSessionRef::PendingIdentity>()) continue;
      entries.push_back({binding.id, binding.thread_id, binding.generation,
                         locked->instance_provider_event_path(binding.id, binding.generation),
                         locked->provider_event_path(binding.thread_id, binding.generation)});
    }
  }
  for (const auto& entry : entries) {
    const auto text = read_entry(entry, read);
    if (!text) continue;
    auto id = parse_provider_event_record(*text);
    if (!id) continue;
    auto locked = store.lock();
    const auto* binding = current(*locked, entry);
    if (binding == nullptr || !binding->provider_ref.is<ProviderSessionRef::PendingIdentity>()) {
      continue;
    }
    if (auto saved = locked->set_instance_provider_ref(entry.instance,
                                                       ProviderSessionRef::Codex{std::move(*id)});
        !saved) {
      morv_core::log::warn(
          kLogTarget, "persist provider event failed",
          {{"thread_id", entry.thread.to_string()}, {"error", saved.error().message()}});
    }
  }
}

}  // namespace morv_runtime
