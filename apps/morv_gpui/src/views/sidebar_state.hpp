// What the sidebar keeps between frames: the search text, the folded
// projects, the open project menu and the one-shot scroll target. Owned by
// the application, used on the UI thread.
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
};

}  // namespace morv_native
