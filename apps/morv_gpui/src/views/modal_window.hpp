// The modal window: the one floating window that holds the open form's card
// (modal_forms.hpp), placed by the popover rule beside its anchor or
// centred on it, as tall as the form it holds, faded in, and closed by
// Escape or by a click outside it after its first frame. Drawn above the
// panels and below the agent picker and the toast, on the UI thread.
#pragma once

#include "morv_core/snapshot.hpp"
#include "ui/context.hpp"
#include "views/modal_state.hpp"
#include "views/view_requests.hpp"

namespace morv_native {

// Draws the window while a form is open and applies its dismissal.
void show_modal_window(const ui::Context& ctx, ModalState& modal,
                       const morv_core::RuntimeSnapshot& snapshot, ViewRequests& requests);

}  // namespace morv_native
