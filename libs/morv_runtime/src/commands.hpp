// The bodies of the commands that `RuntimeCore::handle` dispatches to, one per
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
#include "morv_store/store_error.hpp"
#include "runtime_core.hpp"

namespace morv_runtime::commands {

namespace cmd = morv_core::command;

// A store operation's outcome as the runtime's error, the store's text
// unchanged.
template <class T>
[[nodiscard]] Result<T> from_store(morv_store::StoreResult<T> result) {
  if (!result) return std::unexpected(Error::from(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

[[nodiscard]] Result<void> remove_project(RuntimeCore& rt, const cmd::RemoveProject& c);
Result<void> set_quick_base(RuntimeCore& rt, const cmd::SetQuickBase& c);

[[nodiscard]] Result<void> remove_worktree(RuntimeCore& rt, const cmd::RemoveWorktree& c);

[[nodiscard]] Result<void> create_directory_thread(RuntimeCore& rt,
                                                   const cmd::CreateDirectoryThread& c);
Result<void> remove_thread(RuntimeCore& rt, const cmd::RemoveThread& c);
[[nodiscard]] Result<void> select_thread(RuntimeCore& rt, const cmd::SelectThread& c);

[[nodiscard]] Result<void> add_agent_instance(RuntimeCore& rt, const cmd::AddAgentInstance& c);
Result<void> set_agent_for_thread(RuntimeCore& rt, const cmd::SetAgentForThread& c);
[[nodiscard]] Result<void> restart_agent(RuntimeCore& rt, const cmd::RestartAgent& c);
Result<void> restart_agent_instance(RuntimeCore& rt, const cmd::RestartAgentInstance& c);

[[nodiscard]] Result<void> set_proxy(RuntimeCore& rt, const cmd::SetProxy& c);
Result<void> close_session(RuntimeCore& rt, const cmd::CloseSession& c);
[[nodiscard]] Result<void> open_in_editor(RuntimeCore& rt, const cmd::OpenInEditor& c);

}  // namespace morv_runtime::commands
