// Children the runtime never waits for itself (a detached agent, the
// editor) are collected by a thread of their own, by process id: a wait for
// any child would steal the exit statuses that the terminal sessions'
// reaping relies on.
#pragma once

#include <memory>

#include "morv_core/process.hpp"

namespace morv_runtime {

// Never fails the caller: the child has started. When no thread can be made
// the child stays unreaped and a warning is logged.
void collect_in_background(std::unique_ptr<morv_core::StartedProcess> process);

}  // namespace morv_runtime
