// Reading the agents' reports back into the state store: the last turn
// state of every agent instance (its turn event file) and, for an instance
// still waiting for its Codex conversation id, the id from its provider
// event file. Each instance's own files are read first; the older per-thread
// names are a fallback. Files are never changed or deleted, so both
// operations may run as often as the callers like.
//
// Threads: the store lock is taken once for a snapshot of the candidates and
// once per file that yields a value, never while a file is read. Because an
// instance can be removed or relaunched (a new generation) in between, the
// store step checks the instance's generation again, so an old generation's
// record never lands on a newer launch. Store failures are logged as
// warnings and never returned.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morv_core/agent_binding.hpp"
#include "morv_runtime/guarded.hpp"
#include "morv_store/store.hpp"

namespace morv_runtime {

// Reads a whole file as UTF-8 text; none when it cannot. Empty means
// `read_agent_file_text`; tests substitute one that changes the store while
// "reading".
using EventFileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// The hint of a state record's first word ("idle", "working", "finished",
// "failed"); none for anything else. `Interrupted` never comes from a file.
std::optional<morv_core::PersistedTurnHint> turn_hint_of_record(std::string_view text);

// Stores each instance's reported turn as its `last_turn` (writing nothing
// when unchanged). Warns "persist recovered turn state failed".
void ingest_turn_events(Guarded<morv_store::Store>& store, const EventFileReader& read = {});

// Gives each `PendingIdentity` instance the `Codex` reference its provider
// event file names. Warns "persist provider event failed" (for example when
// another instance already holds that conversation); the instance stays
// pending.
void ingest_provider_events(Guarded<morv_store::Store>& store, const EventFileReader& read = {});

}  // namespace morv_runtime
