// Instrumenting an agent launch so that the agent reports its turn state
// (and, for Codex, its conversation id) back to Morv: the launch's activity
// file, the event-file variables in its environment, and the hook arguments
// of its kind (Pi's lifecycle extension, Codex's notify command, Claude
// Code's hook settings), which call back the running executable in its
// "--agent-event" side mode.
//
// The activity directory must be private to the user: Pi runs the extension
// file kept there as our user, and the files in it are written without
// following links. `instrument_agent_lifecycle` takes no lock and may run on
// any thread; launches in parallel write the extension with identical bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "environment.hpp"
#include "morv_agent/launch_spec.hpp"
#include "morv_core/error.hpp"
#include "morv_core/ids.hpp"
#include "morv_runtime/runtime_deps.hpp"

namespace morv_runtime {

inline constexpr std::string_view kAgentActivityDirName = "morv-agent-activity-v1";
inline constexpr std::string_view kPiLifecycleExtensionName = "pi-lifecycle.ts";

// The embedded Pi extension: on "agent_start" it writes "working", on
// "agent_settled" "finished", each with the time of writing, into the
// activity and turn event files.
std::string_view pi_lifecycle_extension();

// "notify=" + ["<executable>","--agent-event","finished"] (compact JSON).
std::string codex_notify_value(std::string_view executable);

// The compact hook settings document with "Stop", "StopFailure" and
// "UserPromptSubmit" commands "<sh-quoted executable> --agent-event <word>".
std::string claude_hook_settings(std::string_view executable);

// Creates (when missing) and checks the activity directory: on Linux
// "morv-agent-activity-v1" inside $XDG_RUNTIME_DIR when that is an absolute
// path to a private directory, else inside "morv-<uid>" (mode 0700) in
// $TMPDIR or "/tmp". Each directory of ours must be a real directory (not a
// link) owned by the effective user and writable by nobody else. On macOS it
// is "morv-agent-activity-v1" in $TMPDIR or the per-user temporary
// directory, which the system keeps private. Fails with
// "create agent activity directory: <cause>".
[[nodiscard]] morv_core::Result<std::filesystem::path> agent_activity_directory(
    const morv_core::EnvLookup& env);

// Prepares one launch: writes "idle" into "<session id>.state" in the
// activity directory, sets MORV_AGENT_ACTIVITY_FILE and, with a provider
// event path, MORV_AGENT_PROVIDER_EVENT_FILE and MORV_AGENT_TURN_EVENT_FILE
// (the same path with the extension "turn"), and appends the hook arguments
// of `launch.kind` to `launch.args`. The first failure ends it with its context
// ("create agent activity directory", "initialize agent activity state",
// "create provider event directory", "write Pi lifecycle extension",
// "resolve Morv executable"); what was done before stays. The host's
// environment places the activity directory; its executable is called back.
[[nodiscard]] morv_core::Result<void> instrument_agent_lifecycle(
    morv_agent::LaunchSpec& launch, const morv_core::SessionId& session_id,
    const std::optional<std::filesystem::path>& provider_event_path, const HookHost& host);

}  // namespace morv_runtime
