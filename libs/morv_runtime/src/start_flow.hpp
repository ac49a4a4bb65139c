// The two halves of the agent start flow: deciding (start_flow.cpp: may the
// request start anything, is the agent already running, what must be
// stopped, which instance is prepared) and launching the prepared instance
// (start_flow_launch.cpp: launch description, hooks, process, watcher,
// session record, selection, events). Worker only.
#pragma once

#include <optional>

#include "morv_core/agent_binding.hpp"
#include "morv_core/agent_thread.hpp"
#include "runtime_core.hpp"

namespace morv_runtime::start_flow {

// Start switches of the runtime's environment: present, whatever the value
// (an empty one counts), read at each launch.
inline constexpr const char* kDryRun = "MORV_DRY_RUN_PI";
inline constexpr const char* kExternalTerminal = "MORV_PI_EXTERNAL_TERMINAL";

struct Prepared {
  morv_core::AgentThread thread;
  morv_core::AgentKind agent;
  // The store's copy after the launch was marked on it.
  morv_core::ThreadAgentBinding instance;
  bool resume = false;
  bool select = false;
};

// Steps from the project values to the notice; a refusal or launch failure
// is written into the instance's last error before it is returned.
[[nodiscard]] Result<void> launch(RuntimeCore& rt, Prepared prepared);

}  // namespace morv_runtime::start_flow
