// What the sidebar keeps between frames: the search text, the folded
// projects, the open project menu and the one-shot scroll target. The
// sidebar draws from it and writes into it; the application changes it only
// through the operations below, on the UI thread.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "morv_core/ids.hpp"

namespace morv_native {

struct SidebarState {
  std::string project_filter;
  std::set<morv_core::ProjectId> collapsed_projects;  // thread list folded
  std::optional<morv_core::ProjectId> project_menu;   // whose "…" menu is open
  std::optional<morv_core::ProjectId> scroll_to_project;
  bool hidden = false;

  void close_project_menu() { project_menu.reset(); }
  void clear_filter() { project_filter.clear(); }
  // Unfolds the project and scrolls its block into view once.
  void reveal_project(const morv_core::ProjectId& project) {
    collapsed_projects.erase(project);
    scroll_to_project = project;
  }
};

}  // namespace morv_native
