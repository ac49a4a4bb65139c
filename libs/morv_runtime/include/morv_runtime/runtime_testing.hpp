// What tests and benchmarks of the runtime's users set up directly, past the
// commands: the record of a session whose process they spawned themselves,
// the selected session, and a hold on the store's lock that keeps every
// command waiting. Not for the programs themselves.
#pragma once

#include <optional>

#include "morv_core/ids.hpp"
#include "morv_core/term_session.hpp"
#include "morv_runtime/guarded.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_store/store.hpp"

namespace morv_runtime::testing {

// Records `session` as a launch does: an earlier record of the same
// instance is dropped.
void record_session(Runtime& runtime, morv_core::TermSession session);

// Sets the selection's live session, leaving its thread and project.
void select_session(Runtime& runtime, const std::optional<morv_core::SessionId>& session);

// The store's lock, held while the value lives: a command that reaches the
// store waits meanwhile, and the holder calls no member of the runtime.
[[nodiscard]] Locked<morv_store::Store> hold_store(Runtime& runtime);

}  // namespace morv_runtime::testing
