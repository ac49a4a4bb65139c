// The "--agent-event" side mode of the desktop executable. The hooks of
// Claude Code and Codex start the executable again as
//   morv-native --agent-event <state word> [<JSON payload>...]
// and this mode records the state in the files named by the environment
// variables the agent inherited (MORV_AGENT_ACTIVITY_FILE,
// MORV_AGENT_TURN_EVENT_FILE) and, when a payload names a conversation id,
// the provider event file (MORV_AGENT_PROVIDER_EVENT_FILE). It must be the
// first thing `main` does: no logging, no configuration, no output, and it
// never fails, since a hook must cost its agent nothing.
#pragma once

#include <span>
#include <string>

#include "morv_core/environment.hpp"

namespace morv_runtime {

// `args` is the whole argument list, program path first. Returns false and
// does nothing unless args[1] is exactly "--agent-event"; otherwise records
// what the arguments carry and returns true (the caller then exits with
// status 0).
bool handle_agent_event_mode(std::span<const std::string> args, const morv_core::EnvLookup& env);

// The same over `main`'s arguments and the process environment.
bool handle_agent_event_mode(int argc, char** argv);

}  // namespace morv_runtime
