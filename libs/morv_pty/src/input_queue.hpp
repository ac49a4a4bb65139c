// The session's writer: everything for the program (the user's keys and
// pastes, the terminal's replies) is queued here and written by one thread.
// Callers never block on a program that is not reading its input: a large
// paste into a busy agent would otherwise fill the terminal's input buffer
// while the reader waits to send a reply, and nothing would drain the
// output. When nothing is queued or being written, `push` first writes what
// the terminal takes at once itself, so a key costs no hand-over to the
// writer thread. Bytes leave in the order they were queued. Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

namespace morv_pty {

// A pipe that becomes readable, for good, once signalled; the session's
// threads poll it beside the terminal so that a stop wakes them at once.
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  bool ok() const { return read_fd_ >= 0; }
  int read_fd() const { return read_fd_; }
  void signal();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

class InputQueue {
 public:
  // `fd` is the non-blocking terminal master; `wake` ends `run`.
  InputQueue(int fd, const WakePipe& wake) : fd_(fd), wake_(wake) {}

  // Queues the bytes. Fails with the error that stopped an earlier write
  // (the terminal no longer takes input).
  [[nodiscard]] std::expected<void, std::error_code> push(std::string_view bytes);

  // The writer thread's body; returns after `stop`.
  void run();
  void stop();

  // Bytes queued and not yet written.
  std::size_t pending_bytes() const;

 private:
  // 0 once all of `bytes` is written, -1 when stopped, else an errno value.
  int write_all(std::string_view bytes);

  const int fd_;
  const WakePipe& wake_;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;  // guarded by mutex_
  std::size_t queued_bytes_ = 0;   // guarded by mutex_
  bool writing_ = false;           // guarded by mutex_: the writer holds taken bytes
  std::error_code failure_;        // guarded by mutex_
  bool stopping_ = false;          // guarded by mutex_
  // Also read without the lock while writing, so that a terminal that keeps
  // taking input does not keep the writer from stopping.
  std::atomic<bool> stop_requested_{false};
};

}  // namespace morv_pty
