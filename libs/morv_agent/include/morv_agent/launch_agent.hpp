// Building a launch description from the preferences, the agent kind and
// the launch context. Pure: no I/O, no environment, no clock; callable from
// any thread.
#pragma once

#include <string_view>

#include "morv_agent/launch_spec.hpp"
#include "morv_core/agent_kind.hpp"
#include "morv_core/paths.hpp"
#include "morv_core/prefs.hpp"

namespace morv_agent {

// Program and extra arguments of the kind (the preferences' agent commands,
// or the custom command), cwd = the worktree, and the environment
// MORV_WORKTREE, MORV_MAIN_REPO, MORV_BRANCH and MORV_QUICK_BASE (each only
// when known), PWD, and the proxy pairs of the non-blank proxy preferences.
// Paths enter the environment as UTF-8 text with U+FFFD for invalid bytes.
// Never fails.
LaunchSpec launch_agent(const morv_core::AppPrefs& prefs, morv_core::AgentKind kind,
                        const LaunchContext& context);

// Sets both `upper_name` and `lower_name` to `value` trimmed of Unicode
// White_Space, replacing earlier values; a blank value sets neither.
void insert_proxy_pair(EnvMap& env, std::string_view upper_name, std::string_view lower_name,
                       std::string_view value);

// The text form of a path in the environment and in arguments.
using morv_core::path_text;

}  // namespace morv_agent
