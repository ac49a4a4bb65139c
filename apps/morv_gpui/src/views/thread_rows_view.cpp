#include "views/thread_rows_view.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/app_style.hpp"
#include "morv_pty/pty_manager.hpp"
#include "ui/item_id.hpp"
#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/sidebar_rules.hpp"
#include "views/thread_rows.hpp"

namespace morv_native {

namespace {

using namespace std::chrono_literals;

constexpr float kRowHeight = 28;
constexpr ui::Color32 kRemovalRed{224, 108, 117, 255};

ImU32 im(ui::Color32 c) { return ui::to_imgui(c); }

ui::Color32 red_at(float alpha) {
  return ui::with_alpha(kRemovalRed, static_cast<std::uint8_t>(std::round(alpha)));
}

ui::Color32 scaled(ui::Color32 c, float k) {
  const auto s = [k](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(v * k)));
  };
  return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

void paint_removal(ImDrawList* list, const ImRect& inner, double time) {
  const float t = static_cast<float>(time);
  const float p = 0.5f + 0.5f * std::sin(4.2f * t);
  list->AddRectFilled(inner.Min, inner.Max, im(red_at(14 + 8 * p)), 6);
  const float w = std::clamp(inner.GetWidth(), 56.0f, 110.0f);
  const float f = 0.72f * t - std::floor(0.72f * t);
  const float centre = inner.Min.x - w / 2 + (inner.GetWidth() + w) * f;
  list->PushClipRect(inner.Min, inner.Max, true);
  list->AddRectFilled(ImVec2(centre - w / 2, inner.Min.y), ImVec2(centre + w / 2, inner.Max.y),
                      im(red_at(24)));
  ui::add_line(list, ImVec2(centre + w / 2, inner.Min.y + 3),
               ImVec2(centre + w / 2, inner.Max.y - 3), im(ui::Color32{0x8B, 0x43, 0x49, 0x9E}));
  list->PopClipRect();
  ui::add_line(list, ImVec2(inner.Min.x + 7, inner.Max.y - 1),
               ImVec2(inner.Max.x - 7, inner.Max.y - 1), im(scaled(kRemovalRed, 0.34f + 0.18f * p)),
               0.75f);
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
    list->AddRectFilled(row.Min + ImVec2(4, 1), row.Max - ImVec2(4, 1), im(colour::kMenuHoverFill),
                        6);
  ImFont* font = ctx.fonts().get(ui::Family::Proportional, 14);
  const char* text = git ? "No worktrees yet" : "No threads yet · click to create";
  list->AddText(font, ui::font_size(font),
                ImVec2(row.Min.x + 26, row.GetCenter().y - ui::line_height(font) / 2),
                im(colour::kDescriptionText), text);
  if (!clicked) return;
  if (git) {
    requests.open_new_worktree_form(ps.project.id, default_base_label(ps.project),
                                    ctx.input().pointer.value_or(row.Max));
  } else {
    requests.create_directory_thread(ps.project.id);
  }
}

}  // namespace

void draw_thread_rows(const ui::Context& ctx, const ThreadRowsInputs& in) {
  const morv_core::ProjectSnapshot& ps = in.project;
  ViewRequests& requests = in.requests;
  const std::vector<ThreadRow> rows = thread_rows(ps);
  if (rows.empty()) {
    empty_row(ctx, ps, requests);
    return;
  }
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* title_font = ctx.fonts().get(ui::Family::Proportional, 14);
  ImFont* label_font = ctx.fonts().get(ui::Family::Monospace, 11);
  ImFont* cross_font = ctx.fonts().get(ui::Family::Proportional, 13);
  for (const ThreadRow& row : rows) {
    const morv_core::AgentThread& thread = *row.thread;
    const bool pending = requests.remove_pending_for_path(thread.workspace.path);
    const bool selected = in.selection.thread_id == thread.id;
    const bool main = row.worktree && row.worktree->is_main;
    const bool dirty = row.worktree && row.worktree->dirty;
    std::optional<morv_pty::TurnActivity> activity;
    if (row.session && row.session->status.is<morv_core::SessionStatus::Running>())
      activity = in.pty.turn_activity(row.session->session_id);
    const AgentMarkState state = mark_state(row.session, activity);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImRect rect(origin, origin + ImVec2(ImGui::GetContentRegionAvail().x, kRowHeight));
    const ImRect inner(rect.Min + ImVec2(4, 1), rect.Max - ImVec2(4, 1));
    const bool clicked = ui::invisible_button(thread.id.uuid(), "##row", rect.GetSize());
    const bool hovered = ImGui::IsItemHovered();
    const bool secondary = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    ImGui::SetItemAllowOverlap();
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const float x0 = rect.Min.x, x1 = rect.Max.x, yc = rect.GetCenter().y;

    if (selected) {
      list->AddRectFilled(inner.Min, inner.Max, im(colour::kSelectedTabFill), 6);
    } else if (hovered) {
      list->AddRectFilled(inner.Min, inner.Max, im(colour::kMenuHoverFill), 6);
    }
    if (pending) {
      paint_removal(list, inner, ctx.time());
      ctx.request_repaint_after(16ms);
    }

    const ImVec2 mark(x0 + 33, yc);
    if (row.shown_agent) {
      paint_agent_mark(list, ctx.fonts(), *row.shown_agent, pending ? AgentMarkState::Idle : state,
                       dirty, mark, ctx.time());
    } else {
      const ui::Color32 dot = pending    ? ui::Color32{0xAF, 0x54, 0x5B, 0xC7}
                              : selected ? colour::kSuccess
                              : dirty    ? colour::kAttention
                                         : colour::kDescriptionText;
      ui::add_disc(list, mark, 3, im(dot));
    }

    const float xt = x0 + 46, right = x1 - 10;
    const ui::Color32 title_colour = pending    ? ui::Color32{0x68, 0x6F, 0x79, 0xB8}
                                     : selected ? colour::kBrightText
                                                : colour::kMenuText;
    const bool cross = hovered && !pending && !main;
    bool cross_clicked = false;
    if (cross) {
      ImGui::SetCursorScreenPos(ImVec2(x1 - 26, yc - 10));
      cross_clicked = ui::invisible_button(thread.id.uuid(), "##remove", ImVec2(20, 20));
      const bool on_cross = ImGui::IsItemHovered();
      const ImRect b(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
      if (on_cross) list->AddRectFilled(b.Min, b.Max, im(ui::with_alpha(kRemovalRed, 50)), 4);
      const char* glyph = "×";
      const ImVec2 size = cross_font->CalcTextSizeA(ui::font_size(cross_font), FLT_MAX, 0, glyph);
      list->AddText(cross_font, ui::font_size(cross_font), b.GetCenter() - size * 0.5f,
                    im(on_cross ? colour::kDanger : colour::kDescriptionText), glyph);
      paint_truncated_text(ctx, ImRect(xt, rect.Min.y, std::max(b.Min.x - 6, xt), rect.Max.y),
                           thread.title, title_font, title_colour, HAlign::Left);
      if (cross_clicked) {
        const ImVec2 anchor = ctx.input().pointer.value_or(ImVec2(b.Max.x, b.Min.y));
        if (row.worktree) {
          requests.remove_worktree_with_confirmation(ps.project.id, row.worktree->path, anchor);
        } else {
          requests.remove_directory_thread(thread.id);
        }
      }
    } else {
      const std::string label = row_label(row, hovered, pending);
      const float space = std::max(right - xt - 8, 0.0f);
      const float title_width = text_width_no_wrap(ctx, thread.title, title_font);
      const float label_width = text_width_no_wrap(ctx, label, label_font);
      const RowSplit split = split_row(space, title_width, label_width);
      const float label_left = right - split.label;
      const ui::Color32 label_colour = pending    ? ui::Color32{0xC5, 0x5F, 0x67, 0xE0}
                                       : selected ? colour::kMutedText
                                                  : colour::kDescriptionText;
      paint_truncated_text(ctx, ImRect(label_left, rect.Min.y, right, rect.Max.y), label,
                           label_width, label_font, label_colour, HAlign::Right);
      paint_truncated_text(
          ctx, ImRect(xt, rect.Min.y, std::min(xt + split.title, label_left - 8), rect.Max.y),
          thread.title, title_width, title_font, title_colour, HAlign::Left);
    }

    if (hovered) {
      const std::string tip = row_tooltip(row, pending, state);
      if (!tip.empty()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(tip.c_str());
        ImGui::EndTooltip();
      }
    }

    const ImVec2 row_anchor(x1, rect.Min.y);
    if (clicked && !pending && !cross_clicked) {
      in.sidebar.project_menu.reset();
      requests.open_thread(thread.id, row_anchor, false);
    }
    const ui::ItemId popup("##row-menu-", thread.id.uuid());
    if (secondary && !pending) ImGui::OpenPopup(popup.c_str());
    if (ImGui::BeginPopup(popup.c_str())) {
      const ImVec2 anchor = ctx.input().pointer.value_or(row_anchor);
      if (ImGui::MenuItem("Open coding agent")) requests.open_thread(thread.id, anchor, false);
      if (ImGui::MenuItem("Choose coding agent…")) requests.open_thread(thread.id, anchor, true);
      if (ImGui::MenuItem("Stop coding agent")) requests.stop_thread_agent(thread.id, std::nullopt);
      if (row.shown_agent && ImGui::MenuItem("New coding-agent session"))
        requests.start_fresh_agent(thread.id, *row.shown_agent);
      ImGui::Dummy(ImVec2(0, 3));
      ImGui::Separator();
      ImGui::Dummy(ImVec2(0, 3));
      if (row.worktree && ImGui::MenuItem("View changes"))
        requests.open_diff_view(row.worktree->path);
      ImGui::PushStyleColor(ImGuiCol_Text, im(colour::kDanger));
      if (row.worktree && !main && ImGui::MenuItem("Remove worktree"))
        requests.remove_worktree_with_confirmation(ps.project.id, row.worktree->path, anchor);
      if (!row.worktree && ImGui::MenuItem("Remove thread"))
        requests.remove_directory_thread(thread.id);
      ImGui::PopStyleColor();
      ImGui::EndPopup();
    }
    ImGui::SetCursorScreenPos(after);
  }
}

}  // namespace morv_native
