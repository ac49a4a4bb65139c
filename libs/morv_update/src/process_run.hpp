// Runs a helper program to completion with empty standard input and both
// output streams captured, no time-out, through core's process runner. The
// command runners stand on it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace morv_update {

struct ProcessResult {
  bool success = false;  // exited normally with status 0
  std::string out;
  std::string err;
};

// The program path is used as given (no PATH search for a path with a
// "/"); environment and working directory are inherited. Fails only when
// the program cannot be started or its output not collected.
std::expected<ProcessResult, std::error_code> run_to_completion(
    const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace morv_update
