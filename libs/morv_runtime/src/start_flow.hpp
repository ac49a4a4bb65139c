// The two halves of the agent start flow: deciding (start_flow.cpp: may the
// request start anything, is the agent already running, what must be
// stopped, which instance is prepared) and launching the prepared instance
// (start_flow_launch.cpp: launch description, hooks, process, watcher,
// session record, selection, events). Worker only.
#pragma once

#include <functional>
#include <optional>

#include "morv_core/agent_binding.hpp"
#include "morv_core/agent_thread.hpp"
#include "morv_runtime/runtime.hpp"

namespace morv_runtime::start_flow {

// Whether the variable is present in this process's environment, whatever
// its value (an empty one counts). Read at each use.
bool env_switch(const char* name);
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

// Called on the worker right after an agent process was started in the
// embedded terminal, before the launch is complete. The UI thread may reap
// the session in exactly that gap; tests stand in for it here. None by
// default.
using SpawnObserver = std::function<void(const morv_core::SessionId&)>;
void set_spawn_observer(SpawnObserver observer);

// Steps from the project values to the notice; a refusal or launch failure
// is written into the instance's last error before it is returned.
[[nodiscard]] Result<void> launch(Runtime& rt, Prepared prepared);

}  // namespace morv_runtime::start_flow
