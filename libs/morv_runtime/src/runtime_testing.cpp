#include "morv_runtime/runtime_testing.hpp"

#include "runtime_core.hpp"

namespace morv_runtime::testing {

void record_session(Runtime& runtime, morv_core::TermSession session) {
  core_of(runtime).record_session(std::move(session));
}

void select_session(Runtime& runtime, const std::optional<morv_core::SessionId>& session) {
  core_of(runtime).selection().lock()->session_id = session;
}

Locked<morv_store::Store> hold_store(Runtime& runtime) { return core_of(runtime).store()->lock(); }

}  // namespace morv_runtime::testing
