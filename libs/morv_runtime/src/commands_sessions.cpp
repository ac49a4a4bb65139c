// Closing one terminal session, setting the proxies handed to agents, and
// opening a path in the user's editor.
#include <fmt/format.h>

#include <algorithm>

#include "commands.hpp"
#include "detached_child.hpp"
#include "morv_core/process.hpp"

namespace morv_runtime::commands {

Result<void> set_proxy(RuntimeCore& rt, const cmd::SetProxy& c) {
  return from_store(rt.store()->lock()->set_proxy(c.http_proxy, c.all_proxy, c.no_proxy));
}

Result<void> close_session(RuntimeCore& rt, const cmd::CloseSession& c) {
  auto same_id = [&](const morv_core::TermSession& s) { return s.session_id == c.session_id; };
  std::optional<morv_core::AgentInstanceId> instance;
  {
    auto sessions = rt.sessions().lock();
    auto it = std::find_if(sessions->begin(), sessions->end(), same_id);
    if (it != sessions->end()) instance = it->instance_id;
  }
  if (instance) {
    if (auto closed = from_store(rt.store()->lock()->set_instance_closed(*instance)); !closed) {
      return closed;
    }
  }
  // Also without a record: the terminal layer may still hold the session.
  (void)rt.pty()->kill(c.session_id);

  auto sessions = rt.sessions().lock();
  auto it = std::find_if(sessions->begin(), sessions->end(), same_id);
  if (it != sessions->end()) {
    it->status = morv_core::SessionStatus::Stopped{};
    it->ended_at = rt.deps().clock();
    rt.send_event(morv_core::event::SessionChanged{*it});
  }
  return {};
}

Result<void> open_in_editor(RuntimeCore& rt, const cmd::OpenInEditor& c) {
  std::string editor = rt.store()->lock()->data().prefs.editor_cmd;
  // The whole text is the program: no splitting at blanks and no shell, so
  // nothing in the command or the path is ever interpreted.
  morv_core::ProcessRequest request;
  request.program = editor;
  request.args = {c.path.native()};
  request.stdin_from = morv_core::Input::Inherit;
  request.stdout_to = request.stderr_to = morv_core::Output::Inherit;
  auto started = rt.deps().processes->start(request);
  if (!started) {
    return std::unexpected(
        Error(started.error().error.message()).context(fmt::format("spawn editor {}", editor)));
  }
  collect_in_background(std::move(*started));
  return {};
}

}  // namespace morv_runtime::commands
