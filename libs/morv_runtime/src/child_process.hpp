// Starting helper programs without a terminal: `osascript` (waited for),
// detached agents and the editor (never waited for by the caller). A child
// that is not waited for by the caller is waited for by a background thread
// of its own, by its process id: a waitpid(-1) anywhere would steal the exit
// statuses that the terminal sessions' reaping relies on.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace morv_runtime {

struct ChildSpec {
  // Looked up through this process's PATH when it holds no "/".
  std::string program;
  std::vector<std::string> args;
  // None: this process's working directory.
  std::optional<std::filesystem::path> cwd;
  // Set on top of this process's environment, replacing variables of the
  // same name.
  std::vector<std::pair<std::string, std::string>> env;
  // Standard input, output and error on the null device instead of ours.
  bool null_stdio = false;
};

// Starts the child; fails with the operating-system error when it cannot be
// started (a program that cannot be found or executed included).
std::expected<pid_t, std::error_code> start_child(const ChildSpec& spec);

// Collects the child's exit status on a background thread.
void wait_in_background(pid_t pid);

// The raw wait status of a finished child.
std::expected<int, std::error_code> wait_child(pid_t pid);

}  // namespace morv_runtime
