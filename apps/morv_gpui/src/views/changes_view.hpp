// The Changes view: the tree column of changed files on the left, the
// selected file's comparison on the right. It only requests scans and
// comparisons; their completions fill the state it draws from.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.hpp"
#include "views/changes_view_state.hpp"
#include "views/view_requests.hpp"

namespace morv_native {

// Draws the view of `state.worktree` (nothing without one) into `area`.
void draw_changes_view(const ui::Context& ctx, const ImRect& area, ChangesViewState& state,
                       ViewRequests& requests);

}  // namespace morv_native
