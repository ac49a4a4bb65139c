// Codex identity discovery and watching over the runtime's shared store.
#include "morv_runtime/codex_watcher.hpp"
#include "morv_runtime/runtime.hpp"

namespace morv_runtime {

void discover_pending_codex_binding(Runtime& runtime, const morv_core::AgentInstanceId& instance) {
  discover_pending_codex_binding(*runtime.store(), instance);
}

void discover_pending_codex_bindings(Runtime& runtime) {
  discover_pending_codex_bindings(*runtime.store());
}

void watch_codex_identity(Runtime& runtime, const morv_core::AgentInstanceId& instance,
                          std::uint64_t generation, std::filesystem::path cwd,
                          KnownCodexIds known) {
  watch_codex_identity(runtime.store(), instance, generation, std::move(cwd), std::move(known));
}

}  // namespace morv_runtime
