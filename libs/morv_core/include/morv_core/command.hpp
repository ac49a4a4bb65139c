// The mutating requests that the runtime executes one at a time on the
// desktop program's action worker. A `Command` is a plain value built by the
// views and moved into `Runtime::handle`; it is never stored or sent outside
// the process. The alternatives keep their declaration order: the index of
// the variant is the request's tag.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"

namespace morv_core::command {

struct AddProject {
  std::filesystem::path path;
};
struct RemoveProject {
  ProjectId project_id;
};
struct SetQuickBase {
  ProjectId project_id;
  std::string base;
};
struct CreateWorktree {
  ProjectId project_id;
  std::string name;
  std::optional<std::string> base;
  bool start_pi = false;
};
struct RemoveWorktree {
  ProjectId project_id;
  std::filesystem::path path;
  bool force = false;
};
struct CreateDirectoryThread {
  ProjectId project_id;
  std::optional<std::string> title;
};
struct RemoveThread {
  ThreadId thread_id;
};
struct SelectThread {
  ThreadId thread_id;
  bool start_pi = false;
};
struct StartPi {
  ThreadId thread_id;
};
struct StartAgent {
  ThreadId thread_id;
  AgentKind agent;
};
struct AddAgentInstance {
  ThreadId thread_id;
  AgentKind agent;
};
struct StartAgentInstance {
  AgentInstanceId instance_id;
};
struct StartAgentFresh {
  ThreadId thread_id;
  AgentKind agent;
};
struct SetAgentForThread {
  ThreadId thread_id;
  AgentKind agent;
};
struct SetProxy {
  std::string http_proxy;
  std::string all_proxy;
  std::string no_proxy;
};
struct CloseSession {
  SessionId session_id;
};
struct StopPi {
  ThreadId thread_id;
};
struct StopAgent {
  ThreadId thread_id;
};
struct StopAgentInstance {
  AgentInstanceId instance_id;
};
struct RestartAgent {
  ThreadId thread_id;
  AgentKind agent;
};
struct RestartAgentInstance {
  AgentInstanceId instance_id;
};
struct OpenInEditor {
  std::filesystem::path path;
};
struct RefreshProject {
  ProjectId project_id;
};
struct Bootstrap {};
// Takes in a state file that another program replaced and refreshes the
// projects whose worktrees no longer match their threads.
struct FollowStateFile {};

}  // namespace morv_core::command

namespace morv_core {

using Command = std::variant<
    command::AddProject, command::RemoveProject, command::SetQuickBase, command::CreateWorktree,
    command::RemoveWorktree, command::CreateDirectoryThread, command::RemoveThread,
    command::SelectThread, command::StartPi, command::StartAgent, command::AddAgentInstance,
    command::StartAgentInstance, command::StartAgentFresh, command::SetAgentForThread,
    command::SetProxy, command::CloseSession, command::StopPi, command::StopAgent,
    command::StopAgentInstance, command::RestartAgent, command::RestartAgentInstance,
    command::OpenInEditor, command::RefreshProject, command::Bootstrap, command::FollowStateFile>;

static_assert(std::variant_size_v<Command> == 25);

}  // namespace morv_core
