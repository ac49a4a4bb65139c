// The agent requests that are more than one call into the start flow or the
// stop operations: adding an instance, remembering an agent for a thread,
// and the restarts (a stop that keeps the instance open, then a start that
// resumes its conversation when it can).
#include "commands.hpp"

namespace morv_runtime::commands {

Result<void> add_agent_instance(RuntimeCore& rt, const cmd::AddAgentInstance& c) {
  auto created = from_store(rt.store()->lock()->create_agent_instance(c.thread_id, c.agent));
  if (!created) return std::unexpected(created.error());
  if (auto remembered = from_store(rt.store()->lock()->set_agent_for_thread(c.thread_id, c.agent));
      !remembered) {
    return remembered;
  }
  return rt.start_agent_instance(created->id);
}

Result<void> set_agent_for_thread(RuntimeCore& rt, const cmd::SetAgentForThread& c) {
  if (auto set = from_store(rt.store()->lock()->set_agent_for_thread(c.thread_id, c.agent)); !set) {
    return set;
  }
  rt.emit_projects_changed();
  return {};
}

Result<void> restart_agent(RuntimeCore& rt, const cmd::RestartAgent& c) {
  if (auto stopped = rt.stop_agent_process_for_thread(c.thread_id, false); !stopped) {
    return stopped;
  }
  return rt.start_agent(c.thread_id, c.agent);
}

Result<void> restart_agent_instance(RuntimeCore& rt, const cmd::RestartAgentInstance& c) {
  if (auto stopped = rt.stop_agent_instance(c.instance_id, false); !stopped) return stopped;
  return rt.start_agent_instance(c.instance_id);
}

}  // namespace morv_runtime::commands
