// Printing the Pi agent's launch description and running Pi in the
// foreground of the tool's terminal (used by `pi` and `wt new --pi`).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "console.hpp"
#include "morv_core/error.hpp"

namespace morv_cli {

// Always the default preferences: program "pi", no extra arguments, no
// proxies. Prints "program  {}", "cwd      {}" and one "env {}={}" line per
// variable; unless `dry_run`, runs Pi and waits. Errors: "spawn {}" caused
// by the operating system's error; "pi exited with {}" with the exit
// status in its text form.
[[nodiscard]] morv_core::Result<void> run_pi(const Console& console,
                                             const std::filesystem::path& cwd,
                                             const std::filesystem::path& main_repo,
                                             std::optional<std::string> branch,
                                             std::optional<std::string> quick_base, bool dry_run);

}  // namespace morv_cli
