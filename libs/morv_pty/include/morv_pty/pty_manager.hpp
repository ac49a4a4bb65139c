// Owner of every coding-agent process that runs in the built-in terminal.
// Each session is a child process on its own pseudo-terminal (normally the
// user's login shell running the agent), a screen model fed by the session's
// reader thread, a writer thread that delivers input and terminal replies in
// order, and, when the environment names an activity file, a watcher that
// turns the agent's reported state into the session's `TurnActivity`.
//
// A session lives from a successful `spawn` until `kill` or `reaps` removes
// it; removing it ends its threads and closes its terminal. `kill` leaves no
// process of the session's groups running; `reaps` collects children that
// ended by themselves. Destroying the manager kills every remaining session.
//
// Every member is thread-safe. Lock order: the session map, then one
// session's own locks (input tracker, screen); the theme lock is never held
// together with the session map.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morv_core/ids.hpp"
#include "morv_pty/error.hpp"
#include "morv_pty/terminal_snapshot.hpp"
#include "morv_pty/terminal_theme.hpp"
#include "morv_pty/thread_starter.hpp"
#include "morv_pty/turn_activity.hpp"

namespace morv_pty {

using SessionId = morv_core::SessionId;
using Environment = std::unordered_map<std::string, std::string>;

struct ReapedSession {
  SessionId session_id;
  // The exit status, or 128 + the signal number for a signal death.
  std::int32_t exit_code = 0;
  // The last line of its screen that holds text (see `last_text_line`),
  // once all it wrote before it ended was read: what a program that could
  // not start said about it.
  std::string last_line;
  bool operator==(const ReapedSession&) const = default;
};

// The record of one running session (defined privately).
struct LiveSession;

// Called on a session's reader thread each time the screen model was fed
// new output, so that whoever shows the screen can draw it at once. It must
// be thread-safe and quick; it is never called with a session lock held.
using OutputListener = std::function<void()>;

class PtyManager {
 public:
  PtyManager();
  explicit PtyManager(std::shared_ptr<ThreadStarter> threads, OutputListener on_output = {});
  ~PtyManager();
  PtyManager(const PtyManager&) = delete;
  PtyManager& operator=(const PtyManager&) = delete;

  // Sessions spawned later use these colours; running ones keep theirs.
  void set_theme(const RgbColor& foreground, const RgbColor& background, const RgbColor& cursor);
  TerminalTheme theme() const;

  // Runs `program` with `args` in the user's login shell (see
  // `login_shell_args`). Same contract as `spawn`.
  [[nodiscard]] std::expected<void, PtyError> spawn_in_user_shell(
      const SessionId& id, const std::string& program, const std::vector<std::string>& args,
      const std::string& cwd, const Environment& env, std::uint16_t cols, std::uint16_t rows);

  // Starts `program` (searched on the PATH of the prepared environment when
  // it has no slash) on a new pseudo-terminal of `cols` x `rows` in `cwd`,
  // with this process's environment plus `env`, the terminal variables set
  // and the outer terminal's variables removed. Every failure, including a
  // program or directory that cannot be used, is `PtyError::Pty`, and leaves
  // no process and no session behind. A session with the same id is killed
  // and replaced.
  [[nodiscard]] std::expected<void, PtyError> spawn(const SessionId& id, const std::string& program,
                                                    const std::vector<std::string>& args,
                                                    const std::string& cwd, const Environment& env,
                                                    std::uint16_t cols, std::uint16_t rows);

  // Ends the session: hang-up to the shell's and the terminal's foreground
  // process groups, about two seconds' grace, then SIGKILL; the child is
  // reaped and the activity file deleted. An unknown id succeeds.
  [[nodiscard]] std::expected<void, PtyError> kill(const SessionId& id);

  // Removes and returns the sessions whose child has exited, with their
  // exit codes. Never blocks on a running process.
  std::vector<ReapedSession> reaps();

  // Queues the bytes for the program (never blocks on a busy program) after
  // following them in the typed-line tracker; a submitted non-blank line
  // marks the turn Working and writes "working" into the activity file.
  // `Io` when the terminal no longer takes input.
  [[nodiscard]] std::expected<void, PtyError> write(const SessionId& id, std::string_view bytes);

  // Resizes the terminal and both screens; nothing happens when the size is
  // already `cols` x `rows`. `Pty` when the terminal refuses the size.
  [[nodiscard]] std::expected<void, PtyError> resize(const SessionId& id, std::uint16_t cols,
                                                     std::uint16_t rows);

  std::optional<TerminalSnapshot> terminal_snapshot(const SessionId& id) const;
  // The same into `out`, reusing its storage (a painter that takes the
  // screen every frame keeps one); false, `out` unchanged, when no session
  // has the id.
  bool terminal_snapshot_into(const SessionId& id, TerminalSnapshot& out) const;
  std::optional<TurnActivity> turn_activity(const SessionId& id) const;

 private:
  std::shared_ptr<ThreadStarter> threads_;
  const OutputListener on_output_;

  mutable std::mutex theme_mutex_;
  TerminalTheme theme_;  // guarded by theme_mutex_

  mutable std::mutex sessions_mutex_;
  std::unordered_map<SessionId, std::shared_ptr<LiveSession>> sessions_;  // guarded
  // When `reaps` next asks about every child, whatever its reader saw.
  std::chrono::steady_clock::time_point next_full_reap_;  // guarded by sessions_mutex_
};

// An exit status as reported: values from 2147483647 up become 2147483647.
std::int32_t clamp_exit_code(std::uint32_t code);

}  // namespace morv_pty
