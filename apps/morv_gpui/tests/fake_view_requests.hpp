// A `ViewRequests` that records what a view asks for instead of doing it,
// so that the views are tested without an application or a runtime (as
// ninja's FakeCommandRunner records the commands a build would run). Each
// request is one line of text: its name, then its arguments (ids, paths,
// texts and anchors as they print), separated by spaces. The guards answer
// from what a test marks as pending.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "views/view_requests.hpp"

namespace morv_native::testing {

class FakeViewRequests final : public ViewRequests {
 public:
  // Every request so far, in order; toasts are requests too.
  std::vector<std::string> requests;
  // What the guards report as queued.
  std::set<morv_core::ThreadId> agent_transitions;
  std::vector<std::filesystem::path> removals, scans;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> diffs;

  void toast(std::string text) override;

  bool agent_transition_pending_for_thread(const morv_core::ThreadId& thread) const override;
  bool remove_pending_for_path(const std::filesystem::path& path) const override;
  bool changes_pending_for_path(const std::filesystem::path& worktree) const override;
  bool file_diff_pending_for_path(const std::filesystem::path& worktree,
                                  const std::filesystem::path& file) const override;

  void open_modal_at(ModalKind kind, ImVec2 anchor) override;
  void open_new_worktree_form(const morv_core::ProjectId& project, std::string base,
                              ImVec2 anchor) override;
  void open_default_base_form(const morv_core::ProjectId& project, std::string base,
                              ImVec2 anchor) override;
  void create_worktree(const morv_core::ProjectId& project, std::string name,
                       std::optional<std::string> base) override;
  void save_default_base(const morv_core::ProjectId& project, std::string base) override;
  void remove_project(const morv_core::ProjectId& project) override;
  void force_remove_worktree(const morv_core::ProjectId& project, const std::filesystem::path& path,
                             ImVec2 anchor) override;
  void save_proxies(std::string http, std::string all, std::string no_proxy) override;

  void open_diff_view(const std::filesystem::path& worktree) override;
  void request_worktree_changes(const std::filesystem::path& worktree) override;
  void request_file_diff(const std::filesystem::path& worktree,
                         const std::filesystem::path& file) override;
  void show_agent_view(const std::optional<morv_core::SessionId>& session) override;
  void open_agent_picker(const morv_core::ThreadId& thread, ImVec2 anchor) override;

  void open_thread(const morv_core::ThreadId& thread, ImVec2 anchor, bool open_picker) override;
  void start_thread_agent(const morv_core::ThreadId& thread,
                          const morv_core::AgentKind& agent) override;
  void start_fresh_agent(const morv_core::ThreadId& thread,
                         const morv_core::AgentKind& agent) override;
  void stop_thread_agent(const morv_core::ThreadId& thread,
                         const std::optional<morv_core::AgentKind>& restart_with) override;
  void create_directory_thread(const morv_core::ProjectId& project) override;
  void remove_directory_thread(const morv_core::ThreadId& thread) override;
  void remove_worktree_with_confirmation(const morv_core::ProjectId& project,
                                         const std::filesystem::path& path, ImVec2 anchor) override;
  void add_project_from_picker() override;
};

}  // namespace morv_native::testing
