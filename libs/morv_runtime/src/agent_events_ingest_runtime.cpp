// The event read-back over the runtime's shared store.
#include "morv_runtime/agent_events_ingest.hpp"
#include "morv_runtime/runtime.hpp"

namespace morv_runtime {

void ingest_turn_events(Runtime& runtime) { ingest_turn_events(*runtime.store()); }

void ingest_provider_events(Runtime& runtime) { ingest_provider_events(*runtime.store()); }

}  // namespace morv_runtime
