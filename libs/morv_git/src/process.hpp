// The process seam below the git runner: the core process module, under the
// names the runner and the diff engine's streaming reads use. Tests pass a
// fake runner to make starting or collecting fail in ways a real system
// will not.
#pragma once

#include "morv_core/process.hpp"

namespace morv_git::detail {

using morv_core::DiscardSink;
using morv_core::OutputSink;
using morv_core::StartFailure;
using morv_core::StringSink;
using ProcessLauncher = morv_core::ProcessRunner;

inline const ProcessLauncher& system_launcher() { return morv_core::real_process_runner(); }

}  // namespace morv_git::detail
