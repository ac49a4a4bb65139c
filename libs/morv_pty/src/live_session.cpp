// Reader and activity-watcher threads, and the end of a session.
#include "live_session.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "activity.hpp"
#include "morv_core/agent_file.hpp"
#include "morv_core/log.hpp"
#include "morv_core/utf8.hpp"

namespace morv_pty {
namespace {

constexpr std::size_t kReadBuffer = 8192;

// Sets `running` false and wakes the watcher.
void stop_watcher(LiveSession& session) {
  session.running.store(false, std::memory_order_release);
  if (session.activity_waiter) session.activity_waiter->stop();
}

}  // namespace

LiveSession::LiveSession(const SessionId& session_id, std::unique_ptr<PtyProcess> child,
                         std::uint16_t rows, std::uint16_t cols, const TerminalTheme& theme,
                         OutputListener on_output_listener)
    : id(session_id),
      process(std::move(child)),
      screen(rows, cols, TerminalScreen::kDefaultScrollback, theme),
      on_output(std::move(on_output_listener)),
      writer(process->master(), wake),
      may_have_exited(process->exit_fd() < 0) {}

LiveSession::~LiveSession() { stop_threads(*this); }

void run_reader(LiveSession& session) {
  // However the reader ends, nothing watches the child's exit any more.
  struct Unwatched {
    LiveSession& session;
    ~Unwatched() { session.may_have_exited.store(true, std::memory_order_release); }
  } unwatched{session};
  const int fd = session.process->master();
  int exit_fd = session.process->exit_fd();
  char buffer[kReadBuffer];
  while (!session.stop_io.load(std::memory_order_acquire)) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      std::string replies;
      {
        std::lock_guard lock(session.screen_mutex);
        replies = session.screen.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
      if (!replies.empty()) {
        if (auto pushed = session.writer.push(replies); !pushed) {
          morv_core::log::debug("morv_pty", "terminal query response failed",
                                {{"error", pushed.error().message()}});
        }
      }
      if (session.on_output) session.on_output();
      continue;
    }
    if (n == 0) return;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd fds[3] = {{fd, POLLIN, 0}, {session.wake.read_fd(), POLLIN, 0}, {exit_fd, POLLIN, 0}};
      if (::poll(fds, exit_fd < 0 ? 2 : 3, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
      if (exit_fd >= 0 && fds[2].revents != 0) {
        // The child has ended; the terminal may live on in its children.
        session.may_have_exited.store(true, std::memory_order_release);
        exit_fd = -1;
      }
      continue;
    }
    morv_core::log::debug("morv_pty", "pty read end",
                          {{"error", std::error_code(errno, std::generic_category()).message()}});
    return;
  }
}

void run_watcher(LiveSession& session, const std::string& path) {
  ActivityTracker tracker;
  while (session.running.load(std::memory_order_acquire)) {
    if (auto text = morv_core::read_agent_file(path, morv_core::kAgentRecordLimit,
                                               morv_core::FinalLink::Refuse);
        text && morv_core::is_valid_utf8(*text)) {
      const TurnActivity current =
          turn_activity_from_byte(session.turn.load(std::memory_order_acquire));
      if (auto next = tracker.on_content(current, *text)) {
        session.turn.store(static_cast<std::uint8_t>(*next), std::memory_order_release);
      }
    }
    session.activity_waiter->wait();
  }
}

void stop_threads(LiveSession& session) {
  stop_watcher(session);
  session.stop_io.store(true, std::memory_order_release);
  session.writer.stop();
  if (session.wake.ok()) session.wake.signal();
  for (std::thread* t : {&session.reader_thread, &session.writer_thread, &session.watcher_thread}) {
    if (t->joinable()) t->join();
  }
}

void end_session(LiveSession& session, std::chrono::milliseconds grace) {
  stop_watcher(session);
  {
    std::lock_guard lock(session.child_mutex);
    if (auto state = session.process->try_wait(); !state || !*state)
      session.process->terminate(grace);
  }
  if (session.activity_file) {
    std::error_code ignored;
    std::filesystem::remove(*session.activity_file, ignored);
  }
  stop_threads(session);
}

std::string final_line(LiveSession& session) {
  // Bounded: a child's children may hold the terminal open and keep writing.
  constexpr int kReads = 16;
  const int fd = session.process->master();
  char buffer[kReadBuffer];
  std::lock_guard lock(session.screen_mutex);
  for (int i = 0; i < kReads; ++i) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    (void)session.screen.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  return last_text_line(session.screen.snapshot());
}

}  // namespace morv_pty
