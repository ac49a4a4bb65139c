#include "views/changes_view.hpp"

#include <algorithm>

#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/change_tree.hpp"
#include "views/diff_view.hpp"
#include "views/draw.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

constexpr float kHeaderHeight = 38;

}  // namespace

void draw_changes_view(const ui::Context& ctx, const ImRect& area, ChangesViewState& state,
                       ViewRequests& requests) {
  if (!state.worktree) return;
  const std::filesystem::path worktree = *state.worktree;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(area.Min, area.Max, ui::to_imgui(ui::kBlack));
  const float column = std::clamp(0.27f * area.GetWidth(), 224.0f, 310.0f);
  const ImRect tree(area.Min, ImVec2(area.Min.x + column, area.Max.y));
  list->AddRectFilled(tree.Min, tree.Max, ui::to_imgui(colour::kWindowBackground));
  ui::add_line(list, ImVec2(tree.Max.x - 0.5f, tree.Min.y), ImVec2(tree.Max.x - 0.5f, tree.Max.y),
               ui::to_imgui(colour::kBorder));

  const bool scanning = requests.changes_pending_for_path(worktree);
  const std::vector<morv_git::ChangedFile> shown = state.files;
  std::optional<std::string> selected;
  if (state.selected) selected = state.selected->string();
  std::set<std::string> collapsed = state.collapsed_dirs;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));

  // Header strip.
  const ImRect header(tree.Min, ImVec2(tree.Max.x - 1, tree.Min.y + kHeaderHeight));
  ui::add_line(list, ImVec2(header.Min.x, header.Max.y - 0.5f),
               ImVec2(header.Max.x, header.Max.y - 0.5f), ui::to_imgui(colour::kBorder));
  ImFont* title_font = ctx.fonts().get(ui::Family::Monospace, 10);
  const std::string_view title = scanning ? "CHANGES \u00b7 SCANNING" : "CHANGES";
  list->AddText(
      title_font, ui::font_size(title_font),
      ImVec2(header.Min.x + 12, header.GetCenter().y - ui::line_height(title_font) * 0.5f),
      ui::to_imgui(scanning ? colour::kAccent : colour::kMutedText), title.data(),
      title.data() + title.size());
  const ImVec2 refresh_centre(header.Max.x - 35, header.GetCenter().y);
  ImGui::SetCursorScreenPos(refresh_centre - ImVec2(29, 12));
  const std::string refresh_id = "refresh_diff" + worktree.string();
  const bool refresh_clicked = ImGui::InvisibleButton(refresh_id.c_str(), ImVec2(58, 24));
  const bool refresh_hovered = ImGui::IsItemHovered();
  const ImRect refresh(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (!scanning && refresh_hovered) {
    list->AddRectFilled(refresh.Min, refresh.Max, ui::to_imgui(colour::kMenuHoverFill), 5);
  }
  ImFont* refresh_font = ctx.fonts().get(ui::Family::Proportional, 10);
  const float rw = ui::text_width(refresh_font, "Refresh");
  list->AddText(refresh_font, ui::font_size(refresh_font),
                ImVec2(refresh.GetCenter().x - rw * 0.5f,
                       refresh.GetCenter().y - ui::line_height(refresh_font) * 0.5f),
                ui::to_imgui(scanning ? colour::kDescriptionText : colour::kMutedText), "Refresh");

  // Body.
  const ImRect body(ImVec2(tree.Min.x, header.Max.y), ImVec2(tree.Max.x - 1, tree.Max.y));
  std::optional<std::string> picked;
  if (shown.empty()) {
    ImFont* font = ctx.fonts().get(ui::Family::Proportional, 11);
    const std::string_view text = scanning              ? "Scanning worktree\u2026"
                                  : state.error.empty() ? "No local changes"
                                                        : "Could not load changes";
    const float tw = ui::text_width(font, text);
    list->AddText(font, ui::font_size(font),
                  ImVec2(body.GetCenter().x - tw * 0.5f, body.Min.y + 18),
                  ui::to_imgui(state.error.empty() ? colour::kDescriptionText : colour::kDanger),
                  text.data(), text.data() + text.size());
  } else {
    const ChangeTreeDir root = build_change_tree(shown);
    ImGui::SetCursorScreenPos(body.Min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const std::string id = "diff_tree" + worktree.string();
    ImGui::BeginChild(id.c_str(), body.GetSize(), false);
    // Read by the child as it begins; the rows' tooltips keep their own.
    ImGui::PopStyleVar();
    picked = draw_change_tree(ctx, root, shown, "", 0, selected, collapsed);
    ImGui::EndChild();
  }
  state.collapsed_dirs = std::move(collapsed);
  ImGui::PopStyleVar();

  if (refresh_clicked && !scanning) requests.request_worktree_changes(worktree);
  if (picked) requests.request_file_diff(worktree, *picked);

  if (!state.prepared) state.prepared = std::make_shared<PreparedDiff>();
  DiffPaneState pane_state;
  pane_state.diff = state.file_diff ? &*state.file_diff : nullptr;
  pane_state.loading =
      state.selected && requests.file_diff_pending_for_path(worktree, *state.selected);
  pane_state.error = state.error;
  pane_state.changes_empty = state.files.empty();
  const ImRect pane(ImVec2(tree.Max.x, area.Min.y), area.Max);
  draw_diff_pane(ctx, pane, pane_state, *state.prepared);
}

}  // namespace morv_native
