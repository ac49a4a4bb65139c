// One child process on its own pseudo-terminal: the controlling side (the
// master descriptor, close-on-exec from the moment it is opened) and the
// child, which leads a new session with the terminal as its controlling
// terminal. The owner serialises calls; `master()` may be used by other
// threads for reading and writing while the object lives.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "morv_core/environment.hpp"
#include "morv_core/exit_status.hpp"

namespace morv_pty {

// Everything the child needs, built before the fork (nothing is allocated
// between fork and exec).
struct LaunchPlan {
  std::string path;               // the executable, resolved
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> envp;  // "NAME=value"
  std::string cwd;                // empty: keep the current directory
};

class PtyProcess {
 public:
  // Opens the terminal at `cols` x `rows` and starts the plan on it. Reports
  // an exec or chdir failure of the child at once (the child is then
  // already reaped). Errors are display texts.
  [[nodiscard]] static std::expected<std::unique_ptr<PtyProcess>, std::string> start(
      const LaunchPlan& plan, std::uint16_t cols, std::uint16_t rows);
  // Ends the child as `terminate(0)` would when it was not reaped yet.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  int master() const { return master_; }
  pid_t pid() const { return pid_; }
  // A descriptor that polls readable once the child has exited, for a
  // thread that waits on the terminal anyway; -1 when the system gives none.
  int exit_fd() const { return exit_fd_; }

  // Polls without blocking: none while the child runs, else its exit code
  // (128 + signal for a signal death); the child is then reaped.
  [[nodiscard]] std::expected<std::optional<int>, std::error_code> try_wait();

  // Ends the child's whole terminal session: sends SIGHUP (and SIGCONT, for
  // stopped members) to every process group of the session, the agent's
  // background jobs included, waits up to `grace` for the session to empty,
  // then SIGKILLs whatever is left in it. A process that left the session
  // (setsid) is not touched. Returns once the child is reaped (and bounded
  // time later for stragglers).
  void terminate(std::chrono::milliseconds grace);

  // Sets the terminal size (pixel sizes 0); an error is the system's text.
  [[nodiscard]] std::expected<void, std::string> set_size(std::uint16_t cols, std::uint16_t rows);

 private:
  PtyProcess(int master, pid_t pid, int exit_fd) : master_(master), pid_(pid), exit_fd_(exit_fd) {}

  int master_ = -1;
  pid_t pid_ = -1;
  int exit_fd_ = -1;
  bool reaped_ = false;
  std::optional<int> exit_code_;
};

// Exit code from a wait status: the exit status, or 128 + the signal.
inline int exit_code_from_status(int status) {
  return morv_core::ExitStatus{status}.code_or_signal();
}

// The process groups of the live (not zombie) members of session `sid`,
// each once; empty when the session has ended.
std::vector<pid_t> session_process_groups(pid_t sid);

// The shared PATH search (`morv_core::find_program`); an errno value when
// nothing matches.
[[nodiscard]] inline std::expected<std::string, int> resolve_program(
    const std::string& program, const std::string& path_value) {
  return morv_core::find_program(program, path_value);
}

}  // namespace morv_pty
