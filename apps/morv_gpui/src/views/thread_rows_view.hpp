// Drawing the thread rows of one expanded project, with their clicks, "×"
// buttons, tooltips and context menus.
#pragma once

#include "morv_core/snapshot.hpp"
#include "ui/context.hpp"
#include "views/sidebar_state.hpp"
#include "views/view_requests.hpp"

namespace morv_pty {
class PtyManager;
}

namespace morv_native {

struct ThreadRowsInputs {
  const morv_core::ProjectSnapshot& project;
  const morv_core::Selection& selection;
  SidebarState& sidebar;
  morv_pty::PtyManager& pty;  // turn activity of running sessions
  ViewRequests& requests;
};

void draw_thread_rows(const ui::Context& ctx, const ThreadRowsInputs& in);

}  // namespace morv_native
