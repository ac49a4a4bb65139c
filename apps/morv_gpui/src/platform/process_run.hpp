// The desktop program's short external runs over the core process module:
// no shell, standard input from the null device, standard error discarded,
// standard output captured or discarded. The program is looked up on PATH
// when it has no slash. Blocks the calling thread with no time-out.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "morv_core/process.hpp"

namespace morv_native {

struct ProcessOutcome {
  int wait_status = 0;  // as waitpid reports it
  std::string stdout_bytes;

  bool success() const;
};

// Runs `program` through `runner` (the desktop's is
// `DesktopDeps::processes`). The error is the operating system's
// description when the program cannot be started.
std::expected<ProcessOutcome, std::string> run_process(const morv_core::ProcessRunner& runner,
                                                       const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       bool capture_stdout);

// "exit status: 3", "signal: 9 (SIGKILL)", with " (core dumped)" when so.
std::string exit_status_text(int wait_status);

}  // namespace morv_native
