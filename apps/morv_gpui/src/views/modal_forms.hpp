// The card inside the modal window: header, the body of the open form and
// the footer with its buttons. Submitting only queues work (through
// `requests`) and closes the card; the completion's toast reports the
// outcome later.
#pragma once

#include "morv_core/snapshot.hpp"
#include "ui/context.hpp"
#include "views/modal_state.hpp"
#include "views/view_requests.hpp"

namespace morv_native {

void draw_modal_card(const ui::Context& ctx, ModalState& modal,
                     const morv_core::RuntimeSnapshot& snapshot, ViewRequests& requests);

}  // namespace morv_native
