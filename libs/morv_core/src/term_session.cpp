// Construction of terminal-session records.
#include "morv_core/term_session.hpp"

namespace morv_core {

TermSession TermSession::make(std::filesystem::path cwd, AgentKind agent, SessionId session_id,
                              AgentInstanceId instance_id, ThreadId thread_id, ProjectId project_id,
                              Timestamp started_at) {
  TermSession s;
  s.cwd = std::move(cwd);
  s.label = agent.label();
  s.agent = std::move(agent);
  s.status = SessionStatus::Running{};
  s.session_id = session_id;
  s.instance_id = instance_id;
  s.thread_id = thread_id;
  s.project_id = project_id;
  s.started_at = started_at;
  s.ended_at = started_at;
  return s;
}

}  // namespace morv_core
