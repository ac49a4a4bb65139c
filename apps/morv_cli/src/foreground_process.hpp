// Running a program in the foreground of the tool's own terminal: it
// inherits standard input, output and error, and the tool waits for it
// without a time-out. No signal handling of our own, so an interrupt from
// the terminal reaches the child and the tool alike.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "morv_agent/launch_spec.hpp"

namespace morv_cli {

// How the program ended, as waitpid reports it.
struct ExitStatus {
  int raw = 0;

  bool success() const;
  // "exit status: 3", or "signal: 9 (SIGKILL)" with " (core dumped)" when a
  // core file was written.
  std::string describe() const;
};

// Starts `program` (looked up on PATH when it has no slash) with `args`, in
// `cwd`, with the process's environment overlaid by `env`, and waits for it.
// Fails with the operating-system error when it cannot be started.
std::expected<ExitStatus, std::error_code> run_in_foreground(const std::string& program,
                                                             const std::vector<std::string>& args,
                                                             const std::filesystem::path& cwd,
                                                             const morv_agent::EnvMap& env);

}  // namespace morv_cli
