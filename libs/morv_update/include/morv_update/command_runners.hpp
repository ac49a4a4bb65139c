// The three runners through which every updater tool is started, shared by
// the desktop program and the install program. Each runs its program to
// completion with no time-out, standard input empty and both output
// streams captured; a program that cannot be started is `Io`. A run
// succeeds when the program exits normally with status 0.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "morv_update/update_error.hpp"

namespace morv_update {

// A program path and its arguments; environment and working directory are
// inherited.
struct ToolCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
};

// Standard output, trimmed. `Authenticity` "{description} failed" when the
// run fails (standard error not shown); `Integrity` "{description}
// returned invalid UTF-8: {}" when the output is not UTF-8.
std::expected<std::string, UpdateError> command_stdout(const ToolCommand& command,
                                                       std::string_view description);

// Success or `Authenticity` "{description} failed", followed by ": " and
// the trimmed standard error when there is any.
std::expected<void, UpdateError> checked_command(const ToolCommand& command,
                                                 std::string_view description);

// "{stdout}\n{stderr}", untrimmed, both decoded lossily; `Authenticity`
// "inspect application code signature failed" when the run fails.
std::expected<std::string, UpdateError> command_combined_output(const ToolCommand& command);

// Why `bytes` is not UTF-8: "invalid utf-8 sequence of {} bytes from index
// {}" or "incomplete utf-8 byte sequence from index {}"; empty when it is.
std::string utf8_error_description(std::string_view bytes);

}  // namespace morv_update
