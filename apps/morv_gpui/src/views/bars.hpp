// The title bar, the bottom bar and the agent pane's empty state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/morv_app.hpp"
#include "ui/colour.hpp"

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
std::string changes_tab_label(const MorvApp& app, const std::filesystem::path& workspace);

struct BarInputs {
  const morv_core::RuntimeSnapshot& snapshot;
  const std::optional<ThreadHeader>& header;
  const std::optional<std::string>& queue_chip;
  const std::optional<std::string>& update_chip;
  const std::optional<morv_core::AgentKind>& selected_agent;
};

void draw_title_bar(MorvApp& app, const ui::Context& ctx, const ImRect& rect, const BarInputs& in);
void draw_bottom_bar(MorvApp& app, const ui::Context& ctx, const ImRect& rect, const BarInputs& in);
void draw_agent_empty_state(MorvApp& app, const ui::Context& ctx, const ImRect& rect,
                            const morv_core::RuntimeSnapshot& snapshot,
                            const std::optional<morv_core::AgentKind>& selected_agent);

}  // namespace morv_native
