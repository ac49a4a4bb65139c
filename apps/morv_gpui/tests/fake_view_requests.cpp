#include "fake_view_requests.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "morv_core/paths.hpp"

namespace morv_native::testing {

namespace {

std::string text_of(const std::filesystem::path& path) { return path.string(); }
std::string text_of(const std::string& text) { return text; }
std::string text_of(const morv_core::ProjectId& id) { return id.to_string(); }
std::string text_of(const morv_core::ThreadId& id) { return id.to_string(); }
std::string text_of(const morv_core::SessionId& id) { return id.to_string(); }
std::string text_of(const morv_core::AgentKind& agent) { return agent.key(); }
std::string text_of(ImVec2 at) { return fmt::format("({},{})", at.x, at.y); }
std::string text_of(bool flag) { return flag ? "true" : "false"; }
template <class T>
std::string text_of(const std::optional<T>& value) {
  return value ? text_of(*value) : "none";
}

template <class... Args>
std::string line(std::string_view name, const Args&... args) {
  std::string out(name);
  ((out += " " + text_of(args)), ...);
  return out;
}

}  // namespace

void FakeViewRequests::toast(std::string text) { requests.push_back(line("toast", text)); }

bool FakeViewRequests::agent_transition_pending_for_thread(
    const morv_core::ThreadId& thread) const {
  return agent_transitions.contains(thread);
}

bool FakeViewRequests::remove_pending_for_path(const std::filesystem::path& path) const {
  return std::any_of(removals.begin(), removals.end(),
                     [&](const auto& p) { return morv_core::lexically_equal_paths(p, path); });
}

bool FakeViewRequests::changes_pending_for_path(const std::filesystem::path& worktree) const {
  return std::any_of(scans.begin(), scans.end(),
                     [&](const auto& p) { return morv_core::lexically_equal_paths(p, worktree); });
}

bool FakeViewRequests::file_diff_pending_for_path(const std::filesystem::path& worktree,
                                                  const std::filesystem::path& file) const {
  return std::any_of(diffs.begin(), diffs.end(), [&](const auto& d) {
    return morv_core::lexically_equal_paths(d.first, worktree) &&
           morv_core::lexically_equal_paths(d.second, file);
  });
}

void FakeViewRequests::open_modal_at(ModalKind kind, ImVec2 anchor) {
  requests.push_back(line("open_modal_at", modal_title(kind.form), kind.project, anchor));
}
void FakeViewRequests::open_new_worktree_form(const morv_core::ProjectId& project, std::string base,
                                              ImVec2 anchor) {
  requests.push_back(line("open_new_worktree_form", project, base, anchor));
}
void FakeViewRequests::open_default_base_form(const morv_core::ProjectId& project, std::string base,
                                              ImVec2 anchor) {
  requests.push_back(line("open_default_base_form", project, base, anchor));
}
void FakeViewRequests::create_worktree(const morv_core::ProjectId& project, std::string name,
                                       std::optional<std::string> base) {
  requests.push_back(line("create_worktree", project, name, base));
}
void FakeViewRequests::save_default_base(const morv_core::ProjectId& project, std::string base) {
  requests.push_back(line("save_default_base", project, base));
}
void FakeViewRequests::remove_project(const morv_core::ProjectId& project) {
  requests.push_back(line("remove_project", project));
}
void FakeViewRequests::force_remove_worktree(const morv_core::ProjectId& project,
                                             const std::filesystem::path& path, ImVec2 anchor) {
  requests.push_back(line("force_remove_worktree", project, path, anchor));
}
void FakeViewRequests::save_proxies(std::string http, std::string all, std::string no_proxy) {
  requests.push_back(line("save_proxies", http, all, no_proxy));
}
void FakeViewRequests::open_diff_view(const std::filesystem::path& worktree) {
  requests.push_back(line("open_diff_view", worktree));
}
void FakeViewRequests::request_worktree_changes(const std::filesystem::path& worktree) {
  requests.push_back(line("request_worktree_changes", worktree));
}
void FakeViewRequests::request_file_diff(const std::filesystem::path& worktree,
                                         const std::filesystem::path& file) {
  requests.push_back(line("request_file_diff", worktree, file));
}
void FakeViewRequests::show_agent_view(const std::optional<morv_core::SessionId>& session) {
  requests.push_back(line("show_agent_view", session));
}
void FakeViewRequests::open_agent_picker(const morv_core::ThreadId& thread, ImVec2 anchor) {
  requests.push_back(line("open_agent_picker", thread, anchor));
}
void FakeViewRequests::open_thread(const morv_core::ThreadId& thread, ImVec2 anchor,
                                   bool open_picker) {
  requests.push_back(line("open_thread", thread, anchor, open_picker));
}
void FakeViewRequests::start_thread_agent(const morv_core::ThreadId& thread,
                                          const morv_core::AgentKind& agent) {
  requests.push_back(line("start_thread_agent", thread, agent));
}
void FakeViewRequests::start_fresh_agent(const morv_core::ThreadId& thread,
                                         const morv_core::AgentKind& agent) {
  requests.push_back(line("start_fresh_agent", thread, agent));
}
void FakeViewRequests::stop_thread_agent(const morv_core::ThreadId& thread,
                                         const std::optional<morv_core::AgentKind>& restart_with) {
  requests.push_back(line("stop_thread_agent", thread, restart_with));
}
void FakeViewRequests::create_directory_thread(const morv_core::ProjectId& project) {
  requests.push_back(line("create_directory_thread", project));
}
void FakeViewRequests::remove_directory_thread(const morv_core::ThreadId& thread) {
  requests.push_back(line("remove_directory_thread", thread));
}
void FakeViewRequests::remove_worktree_with_confirmation(const morv_core::ProjectId& project,
                                                         const std::filesystem::path& path,
                                                         ImVec2 anchor) {
  requests.push_back(line("remove_worktree_with_confirmation", project, path, anchor));
}
void FakeViewRequests::add_project_from_picker() {
  requests.push_back(line("add_project_from_picker"));
}

}  // namespace morv_native::testing
