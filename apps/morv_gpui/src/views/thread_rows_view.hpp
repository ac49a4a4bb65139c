// Drawing the thread rows of one expanded project, with their clicks, "×"
// buttons, tooltips and context menus.
#pragma once

#include "app/morv_app.hpp"

namespace morv_native {

void draw_thread_rows(MorvApp& app, const ui::Context& ctx, const morv_core::ProjectSnapshot& ps,
                      const morv_core::Selection& selection);

}  // namespace morv_native
