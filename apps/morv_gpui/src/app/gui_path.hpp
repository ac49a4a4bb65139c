// Start-up's environment step: a program started from a desktop session
// lacks what the user's login shell sets up, so the login shell's
// environment is imported and PATH completed with the usual tool
// directories. The shell runs on a thread of its own while the window's
// toolkit starts; what it printed is set once no other thread reads the
// environment. Every failure is silent.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morv_native {

struct DesktopDeps;

// Environment records, name and value, in order.
using EnvRecords = std::vector<std::pair<std::string, std::string>>;

// The records of `env -0` output that may be imported, in output order:
// non-empty names and values that are valid UTF-8, without "_", "PWD",
// "TERM", "SHLVL", "OLDPWD", "TERM_PROGRAM" and "TERM_PROGRAM_VERSION".
EnvRecords importable_env_records(std::string_view output);

// Runs `shell -ilc "/usr/bin/env -0"` for the shell `deps.login_shell`
// names, through `deps.processes`, and returns its importable records;
// none when the shell cannot run or fails. Sets nothing.
EnvRecords read_login_environment(const DesktopDeps& deps);
// Sets every record in this process, a later one over an earlier one.
void set_login_environment(const EnvRecords& records);

// The tool directories that belong on PATH, in order (see `complete_path`).
std::vector<std::filesystem::path> path_candidates(
    const std::optional<std::filesystem::path>& home);

// `current` (PATH's value, invalid UTF-8 replaced) with every missing
// candidate put in front in candidate order and the system directories
// appended when missing; empty pieces dropped.
std::string complete_path(std::string_view current,
                          const std::vector<std::filesystem::path>& candidates);

// Sets PATH, completed from HOME and PATH as `deps.env` reads them (after
// the login shell's environment is in).
void complete_gui_path(const DesktopDeps& deps);

}  // namespace morv_native
