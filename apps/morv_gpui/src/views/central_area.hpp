// The central area: the Changes view of the selected Git thread's worktree
// while its tab is selected, else the selected thread's live terminal, else
// the agent pane's empty state, over the terminal's background colour.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <optional>

#include "morv_core/agent_kind.hpp"
#include "morv_core/snapshot.hpp"
#include "terminal/terminal_palette.hpp"
#include "terminal/terminal_pane.hpp"
#include "ui/context.hpp"
#include "views/changes_view_state.hpp"
#include "views/view_requests.hpp"

namespace morv_pty {
class PtyManager;
}

namespace morv_native {

struct CentralAreaInputs {
  const morv_core::Selection& selection;
  // The worktree the Changes view may show: the selected thread's, when it
  // is a Git thread.
  const std::optional<std::filesystem::path>& changes_path;
  const std::optional<morv_core::AgentKind>& selected_agent;
  const TerminalPalette& palette;
  // Something covers the terminal: it takes the keys.
  bool terminal_covered = false;
  ChangesViewState& changes;
  TerminalPaneState& terminal;
  morv_pty::PtyManager& pty;  // the terminal pane's session
  ViewRequests& requests;
};

void draw_central_area(const ui::Context& ctx, const ImRect& rect, const CentralAreaInputs& in);

}  // namespace morv_native
