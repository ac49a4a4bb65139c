// The bodies of the commands that `Runtime::handle` dispatches to, one per
// `Command` kind, grouped by what they act on (commands_projects.cpp,
// commands_worktrees.cpp, commands_threads.cpp, commands_agents.cpp,
// commands_sessions.cpp). Each runs on the action worker as a sequence of
// steps: a failed step returns its error at once and the steps before it
// stay done. None holds a runtime lock across git, a process start or a
// call into another runtime operation.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include "morv_core/command.hpp"
#include "morv_core/error.hpp"
#include "morv_core/paths.hpp"
#include "morv_core/utf8.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_store/store_error.hpp"

namespace morv_runtime::commands {

namespace cmd = morv_core::command;

// A store operation's outcome as the runtime's error, the store's text
// unchanged.
template <class T>
Result<T> from_store(morv_store::StoreResult<T> result) {
  if (!result) return std::unexpected(Error::from(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

Result<void> remove_project(Runtime& rt, const cmd::RemoveProject& c);
Result<void> set_quick_base(Runtime& rt, const cmd::SetQuickBase& c);

Result<void> remove_worktree(Runtime& rt, const cmd::RemoveWorktree& c);

Result<void> create_directory_thread(Runtime& rt, const cmd::CreateDirectoryThread& c);
Result<void> remove_thread(Runtime& rt, const cmd::RemoveThread& c);
Result<void> select_thread(Runtime& rt, const cmd::SelectThread& c);

Result<void> add_agent_instance(Runtime& rt, const cmd::AddAgentInstance& c);
Result<void> set_agent_for_thread(Runtime& rt, const cmd::SetAgentForThread& c);
Result<void> restart_agent(Runtime& rt, const cmd::RestartAgent& c);
Result<void> restart_agent_instance(Runtime& rt, const cmd::RestartAgentInstance& c);

Result<void> set_proxy(Runtime& rt, const cmd::SetProxy& c);
Result<void> close_session(Runtime& rt, const cmd::CloseSession& c);
Result<void> open_in_editor(Runtime& rt, const cmd::OpenInEditor& c);

}  // namespace morv_runtime::commands
