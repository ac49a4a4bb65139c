// The sidebar column: the search strip (which also moves the window), the
// project list with its headers, project menus and thread rows, and the
// toolbar at its foot.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "morv_core/snapshot.hpp"
#include "ui/context.hpp"
#include "views/sidebar_state.hpp"
#include "views/turn_activities.hpp"
#include "views/view_requests.hpp"

namespace morv_native {

struct SidebarInputs {
  SidebarState& state;
  const morv_core::RuntimeSnapshot& snapshot;
  const std::string& filter;         // the search text, lower-cased
  const TurnActivities& activities;  // of the thread rows' sessions
  ViewRequests& requests;
};

void draw_sidebar(const ui::Context& ctx, const ImRect& rect, const SidebarInputs& in);

// At the foot of the sidebar (`sidebar_open`) or, while it is hidden, at
// the left end of the bottom bar.
void draw_sidebar_toolbar(const ui::Context& ctx, ImVec2 top_left, bool sidebar_open, float width,
                          SidebarState& state, ViewRequests& requests);

}  // namespace morv_native
