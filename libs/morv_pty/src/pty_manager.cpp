// Session map operations: spawn, kill, reap, input, resize, snapshot.
#include "morv_pty/pty_manager.hpp"

#include <fmt/format.h>

#include <utility>

#include "live_session.hpp"
#include "morv_core/agent_file.hpp"
#include "morv_core/log.hpp"
#include "morv_core/utf8.hpp"
#include "morv_pty/user_shell.hpp"
#include "spawn_environment.hpp"

namespace morv_pty {
namespace {

// How long a hung-up session may take to exit before it is killed.
constexpr auto kKillGrace = std::chrono::milliseconds(2000);
constexpr auto kFullReapInterval = std::chrono::seconds(1);
constexpr const char* kDefaultPath = "/bin:/usr/bin";

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::int32_t clamp_exit_code(std::uint32_t code) {
  return code < 2147483647u ? static_cast<std::int32_t>(code) : 2147483647;
}

PtyManager::PtyManager() : PtyManager(real_thread_starter()) {}

PtyManager::PtyManager(std::shared_ptr<ThreadStarter> threads, OutputListener on_output)
    : threads_(std::move(threads)), on_output_(std::move(on_output)) {}

PtyManager::~PtyManager() {
  std::unordered_map<SessionId, std::shared_ptr<LiveSession>> sessions;
  {
    std::lock_guard lock(sessions_mutex_);
    sessions.swap(sessions_);
  }
  // End them side by side, so the grace periods overlap.
  std::vector<std::thread> enders;
  for (auto& [id, session] : sessions) {
    try {
      enders.emplace_back([s = session] { end_session(*s, kKillGrace); });
    } catch (const std::system_error&) {
      end_session(*session, kKillGrace);
    }
  }
  for (std::thread& t : enders) t.join();
}

void PtyManager::set_theme(const RgbColor& foreground, const RgbColor& background,
                           const RgbColor& cursor) {
  std::lock_guard lock(theme_mutex_);
  theme_ = TerminalTheme{foreground, background, cursor};
}

TerminalTheme PtyManager::theme() const {
  std::lock_guard lock(theme_mutex_);
  return theme_;
}

std::expected<void, PtyError> PtyManager::spawn_in_user_shell(
    const SessionId& id, const std::string& program, const std::vector<std::string>& args,
    const std::string& cwd, const Environment& env, std::uint16_t cols, std::uint16_t rows) {
  const std::string shell = morv_core::utf8_lossy(user_shell_path());
  return spawn(id, shell, login_shell_args(shell, program, args), cwd, env, cols, rows);
}

std::expected<void, PtyError> PtyManager::spawn(const SessionId& id, const std::string& program,
                                                const std::vector<std::string>& args,
                                                const std::string& cwd, const Environment& env,
                                                std::uint16_t cols, std::uint16_t rows) {
  const TerminalTheme colours = theme();
  LaunchPlan plan;
  plan.envp = spawn_environment(current_environment(), env, colours);
  std::string path_value = environment_value(plan.envp, "PATH");
  if (path_value.empty()) path_value = kDefaultPath;
  auto path = resolve_program(program, path_value);
  if (!path)
    return std::unexpected(
        PtyError::pty(fmt::format("cannot run {}: {}", program, errno_text(path.error()))));
  plan.path = *path;
  plan.argv.push_back(program);
  plan.argv.insert(plan.argv.end(), args.begin(), args.end());
  plan.cwd = cwd;

  auto process = PtyProcess::start(plan, cols, rows);
  if (!process) return std::unexpected(PtyError::pty(process.error()));

  // From here on a failure must not leave the started child behind: the
  // session's destructor joins what was started and the child's owner kills
  // and reaps it.
  auto session =
      std::make_shared<LiveSession>(id, std::move(*process), rows, cols, colours, on_output_);
  if (!session->wake.ok())
    return std::unexpected(PtyError::pty(fmt::format("wake pipe: {}", errno_text(errno))));
  if (auto it = env.find("MORV_AGENT_ACTIVITY_FILE"); it != env.end())
    session->activity_file = it->second;

  const std::string id_text = id.to_string();
  LiveSession* s = session.get();
  auto writer =
      threads_->start(fmt::format("morv-pty-writer-{}", id_text), [s] { s->writer.run(); });
  if (!writer) return std::unexpected(PtyError::pty(writer.error()));
  s->writer_thread = std::move(*writer);
  auto reader = threads_->start(fmt::format("morv-pty-{}", id_text), [s] { run_reader(*s); });
  if (!reader) return std::unexpected(PtyError::pty(reader.error()));
  s->reader_thread = std::move(*reader);
  if (s->activity_file) {
    s->activity_waiter = ActivityWaiter::create(*s->activity_file);
    auto watcher = threads_->start(fmt::format("morv-agent-activity-{}", id_text),
                                   [s, path = *s->activity_file] { run_watcher(*s, path); });
    if (!watcher) return std::unexpected(PtyError::pty(watcher.error()));
    s->watcher_thread = std::move(*watcher);
  }

  std::shared_ptr<LiveSession> replaced;
  {
    std::lock_guard lock(sessions_mutex_);
    auto& slot = sessions_[id];
    replaced = std::exchange(slot, std::move(session));
  }
  if (replaced) end_session(*replaced, kKillGrace);
  return {};
}

std::expected<void, PtyError> PtyManager::kill(const SessionId& id) {
  std::shared_ptr<LiveSession> session;
  {
    std::lock_guard lock(sessions_mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return {};
    session = std::move(it->second);
    sessions_.erase(it);
  }
  // The session is out of the map, so the grace period holds up nobody else.
  end_session(*session, kKillGrace);
  return {};
}

std::vector<ReapedSession> PtyManager::reaps() {
  std::vector<ReapedSession> reaped;
  std::vector<std::shared_ptr<LiveSession>> ended;
  {
    std::lock_guard lock(sessions_mutex_);
    // A reader that never runs dry never polls the child's exit: once a
    // second every child is asked about, seen or not.
    const auto now = std::chrono::steady_clock::now();
    const bool full = now >= next_full_reap_;
    if (full) next_full_reap_ = now + kFullReapInterval;
    for (auto& [id, session] : sessions_) {
      if (!full && !session->may_have_exited.load(std::memory_order_acquire)) continue;
      std::lock_guard child_lock(session->child_mutex);
      auto state = session->process->try_wait();
      if (!state) {
        morv_core::log::warn("morv_pty", "try_wait", {{"error", state.error().message()}});
        continue;
      }
      if (!*state) continue;
      morv_core::log::debug("morv_pty", "pty child exited",
                            {{"id", id.to_string()}, {"status", std::to_string(**state)}});
      reaped.push_back(ReapedSession{id, clamp_exit_code(static_cast<std::uint32_t>(**state)), {}});
      ended.push_back(session);
    }
    for (const ReapedSession& r : reaped) sessions_.erase(r.session_id);
  }
  for (std::size_t i = 0; i < ended.size(); ++i) {
    end_session(*ended[i], std::chrono::milliseconds(0));
    reaped[i].last_line = final_line(*ended[i]);
  }
  return reaped;
}

std::expected<void, PtyError> PtyManager::write(const SessionId& id, std::string_view bytes) {
  std::lock_guard lock(sessions_mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return std::unexpected(PtyError::session_not_found(id));
  LiveSession& session = *it->second;
  bool submitted = false;
  {
    std::lock_guard input_lock(session.input_mutex);
    submitted = session.input.feed(bytes);
  }
  if (submitted) {
    session.turn.store(static_cast<std::uint8_t>(TurnActivity::Working), std::memory_order_release);
    // Stamped like every other record, so that a turn the agent ends at once
    // still leaves new content for the watcher; a failure is ignored, since
    // the hooks rewrite the file anyway.
    if (session.activity_file) {
      (void)morv_core::write_state_record(*session.activity_file, "working");
    }
  }
  if (auto pushed = session.writer.push(bytes); !pushed) {
    return std::unexpected(PtyError::io(pushed.error()));
  }
  return {};
}

std::expected<void, PtyError> PtyManager::resize(const SessionId& id, std::uint16_t cols,
                                                 std::uint16_t rows) {
  std::lock_guard lock(sessions_mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return std::unexpected(PtyError::session_not_found(id));
  LiveSession& session = *it->second;
  std::lock_guard screen_lock(session.screen_mutex);
  if (session.screen.rows() == rows && session.screen.cols() == cols) return {};
  if (auto sized = session.process->set_size(cols, rows); !sized) {
    return std::unexpected(PtyError::pty(sized.error()));
  }
  session.screen.resize(rows, cols);
  return {};
}

std::optional<TerminalSnapshot> PtyManager::terminal_snapshot(const SessionId& id) const {
  TerminalSnapshot s;
  if (!terminal_snapshot_into(id, s)) return std::nullopt;
  return s;
}

bool PtyManager::terminal_snapshot_into(const SessionId& id, TerminalSnapshot& out) const {
  std::lock_guard lock(sessions_mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return false;
  std::lock_guard screen_lock(it->second->screen_mutex);
  it->second->screen.snapshot_into(out);
  return true;
}

std::optional<TurnActivity> PtyManager::turn_activity(const SessionId& id) const {
  std::shared_ptr<LiveSession> session;
  {
    std::lock_guard lock(sessions_mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return std::nullopt;
    session = it->second;
  }
  return turn_activity_from_byte(session->turn.load(std::memory_order_acquire));
}

}  // namespace morv_pty
