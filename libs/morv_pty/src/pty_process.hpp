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
  static std::expected<std::unique_ptr<PtyProcess>, std::string> start(const LaunchPlan& plan,
                                                                       std::uint16_t cols,
                                                                       std::uint16_t rows);
  // Ends the child as `terminate(0)` would when it was not reaped yet.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  int master() const { return master_; }
  pid_t pid() const { return pid_; }

  // Polls without blocking: none while the child runs, else its exit code
  // (128 + signal for a signal death); the child is then reaped.
  std::expected<std::optional<int>, std::error_code> try_wait();

  // Sends SIGHUP (and SIGCONT, for stopped members) to the child's process
  // group and the terminal's foreground group, waits up to `grace` for both
  // to empty, then SIGKILLs them; returns once the child is reaped (and
  // bounded time later for stragglers in the groups).
  void terminate(std::chrono::milliseconds grace);

  // Sets the terminal size (pixel sizes 0); an error is the system's text.
  std::expected<void, std::string> set_size(std::uint16_t cols, std::uint16_t rows);

 private:
  PtyProcess(int master, pid_t pid) : master_(master), pid_(pid) {}

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> exit_code_;
};

// Exit code from a wait status: the exit status, or 128 + the signal.
inline int exit_code_from_status(int status) {
  return morv_core::ExitStatus{status}.code_or_signal();
}

// True while the process group has a member that is not a zombie.
bool process_group_alive(pid_t pgid);

// The shared PATH search (`morv_core::find_program`); an errno value when
// nothing matches.
inline std::expected<std::string, int> resolve_program(const std::string& program,
                                                       const std::string& path_value) {
  return morv_core::find_program(program, path_value);
}

}  // namespace morv_pty
