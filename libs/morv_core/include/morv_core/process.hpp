// Starting helper programs without a terminal (git, the editor, the login
// shell's environment dump, the updater's tools): one description of a run,
// one interface with the real implementation and a scriptable fake
// (morv_testing/fake_process_runner.hpp), so callers are tested without
// starting anything.
//
// Every descriptor Morv opens here is close-on-exec, and a child keeps only
// its standard descriptors: nothing this process holds (a terminal master, a
// lock file, another child's pipe) leaks into it. The program is searched on
// the child's PATH before the start (see `find_program`), so a failure to
// find it, to enter the working directory or to exec is reported at once as
// a `StartFailure` and never as an exit status.
//
// Runners keep no state and may be used from several threads at once.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "morv_core/environment.hpp"
#include "morv_core/exit_status.hpp"
#include "morv_core/thread_starter.hpp"

namespace morv_core {

enum class Input {
  Null,     // the null device
  Pipe,     // `ProcessRequest::input`, then end of file
  Inherit,  // this process's standard input
};

enum class Output {
  Capture,  // read by the runner (only `run` captures)
  Null,     // the null device
  Inherit,  // this process's stream
};

struct ProcessRequest {
  // Searched on the child's PATH when it holds no "/".
  std::string program;
  // Without the program name; argv[0] is `program`.
  std::vector<std::string> args;
  // Set on top of this process's environment (`overlay_environment`).
  EnvOverlay env;
  // None: this process's working directory.
  std::optional<std::filesystem::path> cwd;
  Input stdin_from = Input::Null;
  Output stdout_to = Output::Capture;
  Output stderr_to = Output::Capture;
  // Written to the child's standard input when `stdin_from` is `Pipe`.
  std::string input;
};

struct StartFailure {
  enum class Stage {
    FindProgram,     // no executable `program` on PATH
    EnterDirectory,  // the working directory could not be entered
    Start,           // descriptors or the process itself could not be made
    Collect,         // reading the output or the exit status failed
  };
  Stage stage;
  std::error_code error;

  friend bool operator==(const StartFailure&, const StartFailure&) = default;
};

// Receives captured standard output in the order it arrives.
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
  ExitStatus status;
  std::string stderr_bytes;  // empty unless standard error was captured
};

// A process started by `ProcessRunner::start`. It must be waited for, here
// or through `wait_in_background`; a handle dropped unwaited leaves a zombie.
class StartedProcess {
 public:
  virtual ~StartedProcess() = default;
  virtual pid_t pid() const = 0;
  // Blocks until the process ends. Waits for this process id only: a
  // wait for any child would steal the statuses other owners collect.
  [[nodiscard]] virtual std::expected<ExitStatus, std::error_code> wait() = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs to completion with no time-out: captured standard output goes to
  // `out`, captured standard error into the result, both drained together
  // so neither can fill up and stall the child. Returns once the process
  // has ended and its pipes are at their end.
  [[nodiscard]] virtual std::expected<ProcessExit, StartFailure> run(const ProcessRequest& request,
                                                                     OutputSink& out) const = 0;
  // Starts without waiting. Output must not be `Capture` and input not
  // `Pipe` (refused with EINVAL): nobody would read or write them.
  [[nodiscard]] virtual std::expected<std::unique_ptr<StartedProcess>, StartFailure> start(
      const ProcessRequest& request) const = 0;
};

const ProcessRunner& real_process_runner();

struct ProcessOutput {
  ExitStatus status;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// `run` with standard output collected too.
[[nodiscard]] std::expected<ProcessOutput, StartFailure> run_captured(
    const ProcessRunner& runner, const ProcessRequest& request);

// Collects the process's exit on a thread of its own ("morv-child-wait"),
// for children nobody waits for (a detached agent, the editor). Fails with
// the thread layer's error text when no thread can be made; the child is
// then left unreaped.
[[nodiscard]] std::expected<void, std::string> wait_in_background(
    std::unique_ptr<StartedProcess> process, ThreadStarter& threads = *real_thread_starter());

}  // namespace morv_core
