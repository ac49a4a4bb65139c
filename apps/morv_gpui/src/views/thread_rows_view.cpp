#include "views/thread_rows_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "ui/item_id.hpp"
#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/palette.hpp"
#include "views/sidebar_rules.hpp"
#include "views/thread_rows.hpp"

namespace morv_native {

namespace {

using namespace std::chrono_literals;

constexpr float kRowHeight = 28;

ui::Color32 red_at(float alpha) {
  return ui::with_alpha(colour::kDanger, static_cast<std::uint8_t>(std::round(alpha)));
}

void paint_removal(ImDrawList* list, const ImRect& inner, double time) {
  const float t = static_cast<float>(time);
  const float p = 0.5f + 0.5f * std::sin(4.2f * t);
  list->AddRectFilled(inner.Min, inner.Max, ui::to_imgui(red_at(14 + 8 * p)), 6);
  const float w = std::clamp(inner.GetWidth(), 56.0f, 110.0f);
  const float f = 0.72f * t - std::floor(0.72f * t);
  const float centre = inner.Min.x - w / 2 + (inner.GetWidth() + w) * f;
  list->PushClipRect(inner.Min, inner.Max, true);
  list->AddRectFilled(ImVec2(centre - w / 2, inner.Min.y), ImVec2(centre + w / 2, inner.Max.y),
                      ui::to_imgui(red_at(24)));
  ui::add_line(list, ImVec2(centre + w / 2, inner.Min.y + 3),
               ImVec2(centre + w / 2, inner.Max.y - 3), ui::to_imgui(colour::kRemovalSweepLine));
  list->PopClipRect();
  ui::add_line(list, ImVec2(inner.Min.x + 7, inner.Max.y - 1),
               ImVec2(inner.Max.x - 7, inner.Max.y - 1),
               ui::to_imgui(ui::at_opacity(colour::kDanger, 0.34f + 0.18f * p)), 0.75f);
}

void empty_row(const ui::Context& ctx, const morv_core::ProjectSnapshot& ps,
               ViewRequests& requests) {
  const bool git = ps.project.kind == morv_core::ProjectKind::Git;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImRect row(origin, origin + ImVec2(ImGui::GetContentRegionAvail().x, kRowHeight));
  const bool clicked =
      ImGui::InvisibleButton(ui::ItemId("##empty-", ps.project.id.uuid()).c_str(), row.GetSize());
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (ImGui::IsItemHovered())
    list->AddRectFilled(row.Min + ImVec2(4, 1), row.Max - ImVec2(4, 1),
                        ui::to_imgui(colour::kMenuHoverFill), 6);
  ImFont* font = ctx.fonts().get(ui::Family::Proportional, 14);
  const char* text = git ? "No worktrees yet" : "No threads yet · click to create";
  list->AddText(font, ui::font_size(font),
                ImVec2(row.Min.x + 26, row.GetCenter().y - ui::line_height(font) / 2),
                ui::to_imgui(colour::kDescriptionText), text);
  if (!clicked) return;
  if (git) {
    requests.open_new_worktree_form(ps.project.id, default_base_label(ps.project),
                                    ctx.input().pointer.value_or(row.Max));
  } else {
    requests.create_directory_thread(ps.project.id);
  }
}

// What one row is this frame: its thread, its flags and where it lies.
struct RowFrame {
  const ThreadRow& row;
  const morv_core::AgentThread& thread;
  bool pending = false;  // its worktree's removal is queued
  bool selected = false;
  bool main = false;  // the repository's main worktree, which is never removed
  bool dirty = false;
  AgentMarkState state = AgentMarkState::Idle;
  ImRect rect;
  bool hovered = false;
};

// The selection or hover fill, and the removal animation while queued.
void paint_row_back(const ui::Context& ctx, ImDrawList* list, const RowFrame& r) {
  const ImRect inner(r.rect.Min + ImVec2(4, 1), r.rect.Max - ImVec2(4, 1));
  if (r.selected) {
    list->AddRectFilled(inner.Min, inner.Max, ui::to_imgui(colour::kSelectedTabFill), 6);
  } else if (r.hovered) {
    list->AddRectFilled(inner.Min, inner.Max, ui::to_imgui(colour::kMenuHoverFill), 6);
  }
  if (r.pending) {
    paint_removal(list, inner, ctx.time());
    ctx.request_repaint_after(16ms);
    ctx.changes_every_frame();
  }
}

// The agent's mark with its turn state, or a dot for a row without agent.
void paint_row_mark(const ui::Context& ctx, ImDrawList* list, const RowFrame& r) {
  const ImVec2 mark(r.rect.Min.x + 33, r.rect.GetCenter().y);
  if (r.row.shown_agent) {
    const AgentMarkState state = r.pending ? AgentMarkState::Idle : r.state;
    paint_agent_mark(list, ctx.fonts(), *r.row.shown_agent, state, r.dirty, mark, ctx.time());
    // A working turn's mark circles on the input clock.
    if (state == AgentMarkState::Working) ctx.changes_every_frame();
  } else {
    const ui::Color32 dot = r.pending    ? colour::kRemovalDot
                            : r.selected ? colour::kSuccess
                            : r.dirty    ? colour::kAttention
                                         : colour::kDescriptionText;
    ui::add_disc(list, mark, 3, ui::to_imgui(dot));
  }
}

ui::Color32 title_colour(const RowFrame& r) {
  return r.pending ? colour::kRemovalTitle : r.selected ? colour::kBrightText : colour::kMenuText;
}

constexpr const char* kCrossLabel = "##remove";

// The "×" of a hovered row that may be removed, with the title before it;
// true when it was clicked (the removal is then requested).
bool removal_cross(const ui::Context& ctx, ImDrawList* list, const RowFrame& r,
                   const morv_core::ProjectId& project, ViewRequests& requests) {
  ImFont* title_font = ctx.fonts().get(ui::Family::Proportional, 14);
  ImFont* cross_font = ctx.fonts().get(ui::Family::Proportional, 13);
  const float xt = r.rect.Min.x + 46, yc = r.rect.GetCenter().y;
  ImGui::SetCursorScreenPos(ImVec2(r.rect.Max.x - 26, yc - 10));
  const bool clicked = ui::invisible_button(r.thread.id.uuid(), kCrossLabel, ImVec2(20, 20));
  const bool on_cross = ImGui::IsItemHovered();
  const ImRect b(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (on_cross)
    list->AddRectFilled(b.Min, b.Max, ui::to_imgui(ui::with_alpha(colour::kDanger, 50)), 4);
  const char* glyph = "×";
  const ImVec2 size = cross_font->CalcTextSizeA(ui::font_size(cross_font), FLT_MAX, 0, glyph);
  list->AddText(cross_font, ui::font_size(cross_font), b.GetCenter() - size * 0.5f,
                ui::to_imgui(on_cross ? colour::kDanger : colour::kDescriptionText), glyph);
  paint_truncated_text(ctx, ImRect(xt, r.rect.Min.y, std::max(b.Min.x - 6, xt), r.rect.Max.y),
                       r.thread.title, title_font, title_colour(r), HAlign::Left);
  if (clicked) {
    const ImVec2 anchor = ctx.input().pointer.value_or(ImVec2(b.Max.x, b.Min.y));
    if (r.row.worktree) {
      requests.remove_worktree_with_confirmation(project, r.row.worktree->path, anchor);
    } else {
      requests.remove_directory_thread(r.thread.id);
    }
  }
  return clicked;
}

// The title and the right-hand label, sharing the row's width.
void title_and_label(const ui::Context& ctx, const RowFrame& r) {
  ImFont* title_font = ctx.fonts().get(ui::Family::Proportional, 14);
  ImFont* label_font = ctx.fonts().get(ui::Family::Monospace, 11);
  const float xt = r.rect.Min.x + 46, right = r.rect.Max.x - 10;
  const std::string label = row_label(r.row, r.hovered, r.pending);
  const float space = std::max(right - xt - 8, 0.0f);
  const float title_width = text_width_no_wrap(ctx, r.thread.title, title_font);
  const float label_width = text_width_no_wrap(ctx, label, label_font);
  const RowSplit split = split_row(space, title_width, label_width);
  const float label_left = right - split.label;
  const ui::Color32 label_colour = r.pending    ? colour::kRemovalLabel
                                   : r.selected ? colour::kMutedText
                                                : colour::kDescriptionText;
  paint_truncated_text(ctx, ImRect(label_left, r.rect.Min.y, right, r.rect.Max.y), label,
                       label_width, label_font, label_colour, HAlign::Right);
  paint_truncated_text(
      ctx, ImRect(xt, r.rect.Min.y, std::min(xt + split.title, label_left - 8), r.rect.Max.y),
      r.thread.title, title_width, title_font, title_colour(r), HAlign::Left);
}

// The row's context menu, opened by a secondary click.
void row_menu(const ui::Context& ctx, const RowFrame& r, bool open, ImVec2 row_anchor,
              const morv_core::ProjectId& project, ViewRequests& requests) {
  const morv_core::AgentThread& thread = r.thread;
  const ThreadRow& row = r.row;
  const ui::ItemId popup("##row-menu-", thread.id.uuid());
  if (open) ImGui::OpenPopup(popup.c_str());
  if (!ImGui::BeginPopup(popup.c_str())) return;
  // As every other popover: Escape closes it (ImGui's own popups close on it
  // only with keyboard navigation, which the window leaves off).
  if (ctx.input().key_pressed(ui::key::Escape)) ImGui::CloseCurrentPopup();
  const ImVec2 anchor = ctx.input().pointer.value_or(row_anchor);
  if (ImGui::MenuItem("Open coding agent")) requests.open_thread(thread.id, anchor, false);
  if (ImGui::MenuItem("Choose coding agent…")) requests.open_thread(thread.id, anchor, true);
  if (ImGui::MenuItem("Stop coding agent")) requests.stop_thread_agent(thread.id, std::nullopt);
  if (row.shown_agent && ImGui::MenuItem("New coding-agent session"))
    requests.start_fresh_agent(thread.id, *row.shown_agent);
  ImGui::Dummy(ImVec2(0, 3));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0, 3));
  if (row.worktree && ImGui::MenuItem("View changes")) requests.open_diff_view(row.worktree->path);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kDanger));
  if (row.worktree && !r.main && ImGui::MenuItem("Remove worktree"))
    requests.remove_worktree_with_confirmation(project, row.worktree->path, anchor);
  if (!row.worktree && ImGui::MenuItem("Remove thread"))
    requests.remove_directory_thread(thread.id);
  ImGui::PopStyleColor();
  ImGui::EndPopup();
}

// One row at the cursor, with its clicks; leaves the cursor under it.
void draw_row(const ui::Context& ctx, const ThreadRow& row, const ThreadRowsInputs& in) {
  ViewRequests& requests = in.requests;
  const morv_core::ProjectId& project = in.project.project.id;
  RowFrame r{.row = row, .thread = *row.thread, .rect = {}};
  const morv_core::AgentThread& thread = r.thread;
  r.pending = requests.remove_pending_for_path(thread.workspace.path);
  r.selected = in.selection.thread_id == thread.id;
  r.main = row.worktree && row.worktree->is_main;
  r.dirty = row.worktree && row.worktree->dirty;
  r.state = mark_state(row.session,
                       row.session ? in.activities.of(row.session->session_id) : std::nullopt);

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  r.rect = ImRect(origin, origin + ImVec2(ImGui::GetContentRegionAvail().x, kRowHeight));
  const bool clicked = ui::invisible_button(thread.id.uuid(), "##row", r.rect.GetSize());
  r.hovered = ImGui::IsItemHovered();
  const bool secondary = r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  // A press on the "×" makes it the active item, which ImGui then counts as
  // covering the row; the row must stay hovered until the release, or the
  // "×" would vanish before it could be clicked.
  if (!r.hovered && ImGui::GetActiveID() == ui::item_id(thread.id.uuid(), kCrossLabel)) {
    r.hovered = true;
  }
  ImGui::SetItemAllowOverlap();
  const ImVec2 after = ImGui::GetCursorScreenPos();

  ImDrawList* list = ImGui::GetWindowDrawList();
  paint_row_back(ctx, list, r);
  paint_row_mark(ctx, list, r);
  bool cross_clicked = false;
  if (r.hovered && !r.pending && !r.main) {
    cross_clicked = removal_cross(ctx, list, r, project, requests);
  } else {
    title_and_label(ctx, r);
  }
  if (r.hovered) {
    const std::string tip = row_tooltip(row, r.pending, r.state);
    if (!tip.empty()) {
      ImGui::BeginTooltip();
      ImGui::TextUnformatted(tip.c_str());
      ImGui::EndTooltip();
    }
  }

  const ImVec2 row_anchor(r.rect.Max.x, r.rect.Min.y);
  if (clicked && !r.pending && !cross_clicked) {
    in.sidebar.project_menu.reset();
    requests.open_thread(thread.id, row_anchor, false);
  }
  row_menu(ctx, r, secondary && !r.pending, row_anchor, project, requests);
  ImGui::SetCursorScreenPos(after);
}

}  // namespace

void draw_thread_rows(const ui::Context& ctx, const ThreadRowsInputs& in) {
  const std::vector<ThreadRow> rows = thread_rows(in.project);
  if (rows.empty()) {
    empty_row(ctx, in.project, in.requests);
    return;
  }
  for (const ThreadRow& row : rows) draw_row(ctx, row, in);
}

}  // namespace morv_native
