// Drawing the thread rows of one expanded project, with their clicks, "×"
// buttons, tooltips and context menus.
#pragma once

#include "morv_core/snapshot.hpp"
#include "ui/context.hpp"
#include "views/sidebar_state.hpp"
#include "views/turn_activities.hpp"
#include "views/view_requests.hpp"

namespace morv_native {

struct ThreadRowsInputs {
  const morv_core::ProjectSnapshot& project;
  const morv_core::Selection& selection;
  SidebarState& sidebar;
  const TurnActivities& activities;
  ViewRequests& requests;
};

void draw_thread_rows(const ui::Context& ctx, const ThreadRowsInputs& in);

}  // namespace morv_native
