// Runs a helper program to completion with empty standard input and both
// output streams captured, no time-out. The one place the updater starts
// processes; the command runners stand on it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace morv_update {

struct ProcessResult {
  bool exited = false;  // false: ended by a signal
  int status = 0;       // the exit status when `exited`
  std::string out;
  std::string err;
  bool success() const { return exited && status == 0; }
};

// The program path is used as given (no PATH search); the environment and
// working directory are inherited. Fails only when the program cannot be
// started (or its output not read).
std::expected<ProcessResult, std::error_code> run_to_completion(
    const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace morv_update
