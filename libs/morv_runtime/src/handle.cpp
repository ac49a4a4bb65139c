// The one entry of every mutating request: one table from `Command` kind to
// its body. Thin kinds are written out here; the others live in the
// commands_* files and in the runtime's own asynchronous bodies.
#include <variant>

#include "commands.hpp"
#include "morv_core/overloaded.hpp"
#include "runtime_core.hpp"

namespace morv_runtime {
namespace {

namespace cmd = morv_core::command;
using morv_core::AgentKind;
using morv_core::Overloaded;

}  // namespace

Result<void> RuntimeCore::handle(morv_core::Command command) {
  using namespace commands;
  auto& rt = *this;
  return std::visit(
      Overloaded{
          [&](const cmd::AddProject& c) { return add_project(c.path); },
          [&](const cmd::RemoveProject& c) { return remove_project(rt, c); },
          [&](const cmd::SetQuickBase& c) { return set_quick_base(rt, c); },
          [&](const cmd::CreateWorktree& c) {
            return create_worktree(c.project_id, c.name, c.base, c.start_pi);
          },
          [&](const cmd::RemoveWorktree& c) { return remove_worktree(rt, c); },
          [&](const cmd::CreateDirectoryThread& c) { return create_directory_thread(rt, c); },
          [&](const cmd::RemoveThread& c) { return remove_thread(rt, c); },
          [&](const cmd::SelectThread& c) { return commands::select_thread(rt, c); },
          [&](const cmd::StartPi& c) { return start_agent(c.thread_id, AgentKind::Pi{}); },
          [&](const cmd::StartAgent& c) { return start_agent(c.thread_id, c.agent); },
          [&](const cmd::AddAgentInstance& c) { return add_agent_instance(rt, c); },
          [&](const cmd::StartAgentInstance& c) { return start_agent_instance(c.instance_id); },
          [&](const cmd::StartAgentFresh& c) {
            return start_agent(c.thread_id, c.agent, {.fresh = true, .select = true});
          },
          [&](const cmd::SetAgentForThread& c) { return set_agent_for_thread(rt, c); },
          [&](const cmd::SetProxy& c) { return set_proxy(rt, c); },
          [&](const cmd::CloseSession& c) { return close_session(rt, c); },
          // Stops whatever agent runs in the thread, Pi or not.
          [&](const cmd::StopPi& c) { return stop_agent_process_for_thread(c.thread_id, true); },
          [&](const cmd::StopAgent& c) { return stop_agent_process_for_thread(c.thread_id, true); },
          [&](const cmd::StopAgentInstance& c) { return stop_agent_instance(c.instance_id, true); },
          [&](const cmd::RestartAgent& c) { return restart_agent(rt, c); },
          [&](const cmd::RestartAgentInstance& c) { return restart_agent_instance(rt, c); },
          [&](const cmd::OpenInEditor& c) { return open_in_editor(rt, c); },
          [&](const cmd::RefreshProject& c) { return refresh_project(c.project_id); },
          [&](const cmd::Bootstrap&) { return bootstrap(); },
          [&](const cmd::FollowStateFile&) { return follow_state_file(); },
      },
      command);
}

}  // namespace morv_runtime
