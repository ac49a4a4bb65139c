// What the runtime reaches outside itself through: the terminal manager, the
// process starter, the environment, the clock and the host of the agents'
// lifecycle hooks. The default value is the production one; tests hand in
// fakes (a scripted process runner, an environment table, a stand-in hook
// executable) instead of changing the process's own state.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "morv_core/environment.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/process.hpp"
#include "morv_core/time.hpp"
#include "morv_pty/pty_manager.hpp"

namespace morv_runtime {

using Clock = std::function<morv_core::Timestamp()>;

// Where the hooks live and whom they call back: the environment decides the
// activity directory's parent; none as the executable means the running one.
struct HookHost {
  morv_core::EnvLookup env;
  std::optional<std::filesystem::path> executable;
};

HookHost system_hook_host();

struct RuntimeDeps {
  // Shared with the desktop program's terminal pane. None: the runtime makes
  // one with the default theme.
  std::shared_ptr<morv_pty::PtyManager> terminals;
  // Starts the editor, `osascript` and detached agents; must outlive the
  // runtime.
  const morv_core::ProcessRunner* processes = &morv_core::real_process_runner();
  // The variables the runtime itself reads (the start switches, the agents'
  // session directories); children inherit the process environment.
  morv_core::EnvLookup env = morv_core::process_env();
  Clock clock = morv_core::now_utc;
  HookHost hooks = system_hook_host();
  // Called on the worker right after an agent process was started in the
  // embedded terminal, before the launch is complete: the UI thread may reap
  // the session in exactly that gap, and tests stand in for it here.
  std::function<void(const morv_core::SessionId&)> after_spawn;
};

}  // namespace morv_runtime
