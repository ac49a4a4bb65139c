// Launching an agent outside the embedded terminal: the Terminal application
// through `osascript`, or, when that cannot be done, a detached child with no
// terminal at all. Nothing keeps a handle on an agent started here. The
// command-line pieces are pure functions; `spawn_detached_pi` may be called
// from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morv_agent/launch_spec.hpp"
#include "morv_core/error.hpp"
#include "morv_core/process.hpp"

namespace morv_runtime {

// POSIX shell quoting: the text inside single quotes, each single quote
// written as '\''. Every text is quoted, the empty one as ''.
std::string sh_quote(std::string_view text);

// "cd <dir> && export K='v'; export ... && exec <program> <args...>", every
// value, the program and each argument quoted with `sh_quote`; names are
// written as they are.
std::string terminal_command_line(const morv_agent::LaunchSpec& launch,
                                  const std::filesystem::path& working_dir);

// tell application "Terminal" to do script "<command line>", with every
// backslash doubled and every double quote escaped inside the literal.
std::string terminal_apple_script(std::string_view command_line);

// Starts `launch.program` with its arguments in `launch.cwd`, our environment
// plus `launch.env`, standard streams on the null device, and does not wait
// for it. Fails with "spawn {}" (the program) over the system error.
[[nodiscard]] morv_core::Result<void> spawn_detached_pi(const morv_core::ProcessRunner& runner,
                                                        const morv_agent::LaunchSpec& launch);

// Hands the agent to the Terminal application through `osascript` and waits
// for that to exit; when it cannot start or fails, starts the agent detached
// instead. Takes no runtime lock.
[[nodiscard]] morv_core::Result<void> launch_external_terminal(
    const morv_core::ProcessRunner& runner, const morv_agent::LaunchSpec& launch,
    const std::filesystem::path& working_dir);

}  // namespace morv_runtime
