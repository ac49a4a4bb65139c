// The process seam below the git runner: one run of a program found on PATH,
// with standard output streamed to a sink and standard error collected.
// `system_launcher()` is the real implementation; tests substitute their own
// to make starting or collecting fail in ways a real system will not.
// Launchers keep no state and may be used from several threads at once.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace morv_git::detail {

// Receives standard output in the order it arrives.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view chunk) = 0;
};

class StringSink final : public OutputSink {
 public:
  void write(std::string_view chunk) override { bytes.append(chunk); }
  std::string bytes;
};

class DiscardSink final : public OutputSink {
 public:
  void write(std::string_view) override {}
};

struct ProcessExit {
  std::optional<int> exit_code;  // none when a signal ended the process
  std::string stderr_bytes;
};

struct StartFailure {
  enum class Stage {
    FindProgram,     // no candidate on PATH could be executed
    EnterDirectory,  // the working directory could not be entered
    Start,           // descriptors or the process itself could not be made
    Collect,         // reading the output or the exit status failed
  };
  Stage stage;
  std::error_code error;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Runs `program` (searched on the process's PATH unless it contains a "/")
  // with `args` in `dir`, standard input from the null device, inheriting the
  // environment. Returns once the process has exited and both pipes are at
  // their end; the exit status is always collected.
  virtual std::expected<ProcessExit, StartFailure> run(const std::filesystem::path& dir,
                                                       std::string_view program,
                                                       std::span<const std::string_view> args,
                                                       OutputSink& out) const = 0;
};

const ProcessLauncher& system_launcher();

}  // namespace morv_git::detail
