// The title bar, the bottom bar and the agent pane's empty state.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "morv_core/agent_kind.hpp"
#include "morv_core/snapshot.hpp"
#include "ui/colour.hpp"
#include "ui/context.hpp"
#include "views/agent_picker_state.hpp"
#include "views/changes_view_state.hpp"
#include "views/sidebar_state.hpp"
#include "views/thread_header.hpp"
#include "views/title_bar_state.hpp"
#include "views/view_requests.hpp"

namespace morv_native {

// One piece of the title bar's breadcrumb; `branch_glyph` draws the branch
// icon before it.
struct TitlePiece {
  std::string text;
  float points = 13;
  ui::Color32 colour;
  bool branch_glyph = false;
};
std::vector<TitlePiece> title_pieces(const std::optional<ThreadHeader>& header, bool has_projects);

// "Changes {n}" while the Changes view lists this workspace's files.
std::string changes_tab_label(const ChangesViewState& changes,
                              const std::filesystem::path& workspace);

struct BarInputs {
  const morv_core::RuntimeSnapshot& snapshot;
  const std::optional<ThreadHeader>& header;
  const std::optional<std::string>& queue_chip;
  const std::optional<std::string>& update_chip;
  const std::optional<morv_core::AgentKind>& selected_agent;
  TitleBarState& title;
  SidebarState& sidebar;  // its toolbar moves into the bottom bar while it is hidden
  const ChangesViewState& changes;
  const AgentPickerState& picker;
  ViewRequests& requests;
};

void draw_title_bar(const ui::Context& ctx, const ImRect& rect, const BarInputs& in);
void draw_bottom_bar(const ui::Context& ctx, const ImRect& rect, const BarInputs& in);
// `thread` is the selected thread, none without a selection.
void draw_agent_empty_state(const ui::Context& ctx, const ImRect& rect,
                            const std::optional<morv_core::ThreadId>& thread,
                            const std::optional<morv_core::AgentKind>& selected_agent,
                            ViewRequests& requests);

}  // namespace morv_native
