// The record of one running session and the bodies of its threads. The
// threads borrow the record; whoever removes a session from the manager's
// map ends it with `end_session`, which joins them before the record dies.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "activity_waiter.hpp"
#include "input_queue.hpp"
#include "morv_pty/pty_manager.hpp"
#include "morv_pty/terminal_screen.hpp"
#include "pty_process.hpp"
#include "typed_line.hpp"

namespace morv_pty {

struct LiveSession {
  LiveSession(const SessionId& session_id, std::unique_ptr<PtyProcess> child, std::uint16_t rows,
              std::uint16_t cols, const TerminalTheme& theme, OutputListener on_output);
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  const SessionId id;
  std::mutex child_mutex;
  std::unique_ptr<PtyProcess> process;  // guarded by child_mutex; closes the master last
  WakePipe wake;

  std::mutex screen_mutex;
  TerminalScreen screen;           // guarded by screen_mutex
  const OutputListener on_output;  // the reader calls it after each fed chunk

  InputQueue writer;  // its own lock; never taken while screen_mutex is held

  std::mutex input_mutex;
  TypedLineTracker input;  // guarded by input_mutex

  // Set when the session's threads are to end; the reader checks it after
  // every chunk, since a terminal that never runs dry never wakes its poll.
  std::atomic<bool> stop_io{false};

  // Whether the child may have exited: its exit descriptor polled readable,
  // or the reader stopped watching it (or there is none). Until then reaping
  // need not ask the system, which costs the frame a system call.
  std::atomic<bool> may_have_exited{false};

  std::atomic<std::uint8_t> turn{0};
  std::atomic<bool> running{true};
  std::optional<std::string> activity_file;

  // Set before the watcher starts, when there is an activity file.
  std::unique_ptr<ActivityWaiter> activity_waiter;

  std::thread reader_thread;
  std::thread writer_thread;
  std::thread watcher_thread;
};

void run_reader(LiveSession& session);
void run_watcher(LiveSession& session, const std::string& path);

// Clears `running`, wakes and joins every thread of the session.
void stop_threads(LiveSession& session);

// Ends a session that was taken out of the map: `running` cleared, the child
// terminated with `grace` (already-reaped children are left alone), the
// activity file deleted, the threads joined.
void end_session(LiveSession& session, std::chrono::milliseconds grace);

// After `end_session`: feeds the screen what the terminal still held (a
// reader stopped at the child's exit may not have read it all) and returns
// the screen's last line of text.
std::string final_line(LiveSession& session);

}  // namespace morv_pty
