// The card inside the modal window: header, the body of the open form and
// the footer with its buttons, from one table that gives each form its
// title, buttons, body, placement height and submit. Submitting only queues
// work (through `requests`) and closes the card; the completion's toast
// reports the outcome later.
#pragma once

#include "morv_core/snapshot.hpp"
#include "ui/context.hpp"
#include "views/modal_state.hpp"
#include "views/view_requests.hpp"

namespace morv_native {

// Draws the open form's card into the current window (nothing while the
// modal is closed).
void draw_modal_card(const ui::Context& ctx, ModalState& modal,
                     const morv_core::RuntimeSnapshot& snapshot, ViewRequests& requests);

// What the open form's action button does: queues its work through
// `requests` and closes the form, or leaves it open with a toast or the
// form's error.
void submit_modal(ModalState& modal, ViewRequests& requests);

// The height the open form's window is placed by (0 while closed): it goes
// where a form this tall fits, or a taller form's own height.
float modal_placement_height(const ModalState& modal);

}  // namespace morv_native
