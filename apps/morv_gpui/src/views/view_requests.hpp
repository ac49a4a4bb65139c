// What a view may ask of the application: a toast, the guards over queued
// work, and the requests that open forms, views and pickers or queue work.
// The views never build actions themselves; the application (`MorvApp`)
// applies each request at once, on the UI thread, so a view drawn later in
// the same frame already sees its effect.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string>

#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"
#include "views/modal_state.hpp"

namespace morv_native {

class ViewRequests {
 public:
  virtual void toast(std::string text) = 0;

  // ---- Guards over what is queued.
  virtual bool agent_transition_pending_for_thread(const morv_core::ThreadId& thread) const = 0;
  virtual bool remove_pending_for_path(const std::filesystem::path& path) const = 0;
  virtual bool changes_pending_for_path(const std::filesystem::path& worktree) const = 0;
  virtual bool file_diff_pending_for_path(const std::filesystem::path& worktree,
                                          const std::filesystem::path& file) const = 0;

  // ---- Forms.
  virtual void open_modal_at(ModalKind kind, ImVec2 anchor) = 0;
  // The New worktree form with an empty name and `base` as its base branch.
  virtual void open_new_worktree_form(const morv_core::ProjectId& project, std::string base,
                                      ImVec2 anchor) = 0;
  virtual void open_default_base_form(const morv_core::ProjectId& project, std::string base,
                                      ImVec2 anchor) = 0;

  // ---- What the forms submit, each queued; its completion toasts.
  // `base` none: the project's default base.
  virtual void create_worktree(const morv_core::ProjectId& project, std::string name,
                               std::optional<std::string> base) = 0;
  virtual void save_default_base(const morv_core::ProjectId& project, std::string base) = 0;
  virtual void remove_project(const morv_core::ProjectId& project) = 0;
  // The removal git refused, forced; a refusal opens the form again at
  // `anchor`.
  virtual void force_remove_worktree(const morv_core::ProjectId& project,
                                     const std::filesystem::path& path, ImVec2 anchor) = 0;
  // Empty texts are saved as empty.
  virtual void save_proxies(std::string http, std::string all, std::string no_proxy) = 0;

  // ---- Changes view, agent pane and agent picker.
  virtual void open_diff_view(const std::filesystem::path& worktree) = 0;
  virtual void request_worktree_changes(const std::filesystem::path& worktree) = 0;
  virtual void request_file_diff(const std::filesystem::path& worktree,
                                 const std::filesystem::path& file) = 0;
  // The agent pane instead of the Changes view, its terminal asked to take
  // the keyboard.
  virtual void show_agent_view(const std::optional<morv_core::SessionId>& session) = 0;
  virtual void open_agent_picker(const morv_core::ThreadId& thread, ImVec2 anchor) = 0;

  // ---- Threads and agents.
  virtual void open_thread(const morv_core::ThreadId& thread, ImVec2 anchor, bool open_picker) = 0;
  virtual void start_thread_agent(const morv_core::ThreadId& thread,
                                  const morv_core::AgentKind& agent) = 0;
  // A new conversation of `agent`, never a resumed one.
  virtual void start_fresh_agent(const morv_core::ThreadId& thread,
                                 const morv_core::AgentKind& agent) = 0;
  virtual void stop_thread_agent(const morv_core::ThreadId& thread,
                                 const std::optional<morv_core::AgentKind>& restart_with) = 0;
  virtual void create_directory_thread(const morv_core::ProjectId& project) = 0;
  virtual void remove_directory_thread(const morv_core::ThreadId& thread) = 0;
  virtual void remove_worktree_with_confirmation(const morv_core::ProjectId& project,
                                                 const std::filesystem::path& path,
                                                 ImVec2 anchor) = 0;
  // Asks for a folder and queues adding it as a project.
  virtual void add_project_from_picker() = 0;

 protected:
  ~ViewRequests() = default;
};

}  // namespace morv_native
