// Ending agent sessions on request and noticing those that ended by
// themselves. The session list and the selection follow the `PtyManager`;
// reaping never touches the store, so an agent that exited on its own stays
// desired open and is restored at the next start. One that ended soon after
// it started, with a non-zero status, is kept as a failed start for the UI
// to report, and a Codex one also for the Codex identity watchers.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "codex_watcher.hpp"
#include "runtime_core.hpp"

namespace morv_runtime {
namespace {

using morv_core::SessionStatus;
using morv_core::TermSession;

bool is_running(const TermSession& session) { return session.status.is<SessionStatus::Running>(); }

bool contains(const std::vector<morv_core::SessionId>& ids, const morv_core::SessionId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void RuntimeCore::reap_sessions() {
  auto reaped = pty_->reaps();
  if (reaped.empty()) return;

  std::vector<TermSession> changed;
  std::vector<morv_core::SessionId> ids;
  std::vector<FailedStart> failed;
  std::vector<std::pair<morv_core::SessionId, std::string>> failed_codex;
  {
    auto sessions = sessions_.lock();
    auto now = deps_.clock();
    for (const auto& entry : reaped) {
      ids.push_back(entry.session_id);
      auto it = std::find_if(sessions->begin(), sessions->end(), [&](const TermSession& s) {
        return s.session_id == entry.session_id;
      });
      if (it == sessions->end()) continue;
      it->status = SessionStatus::Exited{entry.exit_code};
      it->ended_at = now;
      changed.push_back(*it);
      if (entry.exit_code != 0 && now - it->started_at <= kFailedStartWindow) {
        failed.push_back(FailedStart{it->thread_id, it->agent, entry.exit_code, entry.last_line});
        if (it->agent.is<morv_core::AgentKind::Codex>()) {
          failed_codex.emplace_back(it->session_id, failed_start_message(failed.back()));
        }
      }
    }
  }
  for (auto& [session, message] : failed_codex) {
    failed_codex_starts_->note(session, std::move(message));
  }
  if (!failed.empty()) {
    auto list = failed_starts_.lock();
    list->insert(list->end(), failed.begin(), failed.end());
  }
  {
    auto selection = selection_.lock();
    if (selection->session_id && contains(ids, *selection->session_id)) {
      selection->session_id.reset();
    }
  }
  for (auto& session : changed) send_event(morv_core::event::SessionChanged{std::move(session)});
  emit_projects_changed();
}

std::string failed_start_message(const FailedStart& failed) {
  std::string text =
      fmt::format("{} exited with status {}", failed.agent.label(), failed.exit_code);
  if (!failed.last_line.empty()) text += ": " + failed.last_line;
  return text;
}

std::vector<FailedStart> RuntimeCore::take_failed_starts() {
  return std::exchange(*failed_starts_.lock(), {});
}

Result<void> RuntimeCore::stop_agent_instance(morv_core::AgentInstanceId instance, bool close) {
  if (close) {
    auto store = store_->lock();
    if (auto closed = store->set_instance_closed(instance); !closed) {
      return std::unexpected(Error::from(closed.error()));
    }
  }
  std::vector<morv_core::SessionId> stopped;
  {
    auto sessions = sessions_.lock();
    for (const auto& session : *sessions) {
      if (session.instance_id == instance && is_running(session)) {
        stopped.push_back(session.session_id);
      }
    }
  }
  for (const auto& id : stopped) (void)pty_->kill(id);

  auto sessions = sessions_.lock();
  auto now = deps_.clock();
  for (auto& session : *sessions) {
    if (session.instance_id != instance || !is_running(session)) continue;
    session.status = SessionStatus::Stopped{};
    session.ended_at = now;
    send_event(morv_core::event::SessionChanged{session});
  }
  auto selection = selection_.lock();
  if (selection->session_id && contains(stopped, *selection->session_id)) {
    std::optional<morv_core::SessionId> replacement;
    if (selection->thread_id) {
      for (const auto& session : *sessions) {
        if (is_running(session) && session.thread_id == *selection->thread_id) {
          replacement = session.session_id;
        }
      }
    }
    selection->session_id = replacement;
  }
  return {};
}

Result<void> RuntimeCore::stop_agent_process_for_thread(morv_core::ThreadId thread, bool close) {
  std::optional<morv_core::AgentKind> agent;
  {
    auto sessions = sessions_.lock();
    for (const auto& session : *sessions) {
      if (session.thread_id == thread && is_running(session)) {
        agent = session.agent;
        break;
      }
    }
  }
  if (!agent) agent = store_->lock()->agent_for_thread(thread);
  if (close && agent) {
    auto store = store_->lock();
    if (auto closed = store->set_binding_closed(thread, *agent); !closed) {
      return std::unexpected(Error::from(closed.error()));
    }
  }
  std::vector<morv_core::SessionId> stopped;
  {
    auto sessions = sessions_.lock();
    for (const auto& session : *sessions) {
      if (session.thread_id == thread && is_running(session)) stopped.push_back(session.session_id);
    }
  }
  for (const auto& id : stopped) (void)pty_->kill(id);

  auto sessions = sessions_.lock();
  auto now = deps_.clock();
  for (auto& session : *sessions) {
    if (session.thread_id != thread || !is_running(session)) continue;
    session.status = SessionStatus::Stopped{};
    session.ended_at = now;
    send_event(morv_core::event::SessionChanged{session});
  }
  auto selection = selection_.lock();
  if (selection->thread_id == thread) selection->session_id.reset();
  return {};
}

}  // namespace morv_runtime
