#include "views/bars.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "morv_core/paths.hpp"
#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/draw.hpp"
#include "views/palette.hpp"
#include "views/sidebar.hpp"

namespace morv_native {

namespace {

void paint_branch_glyph(ImDrawList* list, ImVec2 c) {
  const ImU32 col = ui::to_imgui(colour::kMutedText);
  ui::add_stroke(list, c + ImVec2(-3, -4), c + ImVec2(-3, 4), col, 1.2f);
  const ImVec2 pts[] = {c + ImVec2(3.5f, -4), c + ImVec2(3.5f, -0.5f), c + ImVec2(-3, 2)};
  list->AddPolyline(pts, 3, col, ImDrawFlags_None, 1.2f);
  for (const ImVec2 node : {ImVec2(-3, -4), ImVec2(-3, 4), ImVec2(3.5f, -4)}) {
    ui::add_disc(list, c + node, 1.65f, col);
    ui::add_disc(list, c + node, 0.65f, ui::to_imgui(colour::kWindowBackground));
  }
}

// Draws a chip whose left edge is `x`; returns its width.
float chip(const ui::Context& ctx, ImDrawList* list, float x, float yc, const std::string& text) {
  ImFont* font = ctx.fonts().get(ui::Family::Proportional, 10);
  const float w = ui::text_width(font, text) + 16, h = ui::line_height(font) + 6;
  const ImRect r(ImVec2(x, yc - h / 2), ImVec2(x + w, yc + h / 2));
  list->AddRectFilled(r.Min, r.Max, ui::to_imgui(colour::kWidgetFill), 255);
  list->AddRect(r.Min, r.Max, ui::to_imgui(colour::kBorder), 255, ImDrawFlags_None, 1);
  list->AddText(font, ui::font_size(font), ImVec2(x + 8, r.Min.y + 3),
                ui::to_imgui(colour::kMutedText), text.c_str());
  return w;
}

}  // namespace

std::vector<TitlePiece> title_pieces(const std::optional<ThreadHeader>& header, bool has_projects) {
  if (!header) {
    return {{"Morv", 13, colour::kBrightText},
            {"·", 12, colour::kDescriptionText},
            {has_projects ? "select a thread" : "add a project", 13, colour::kMutedText}};
  }
  std::vector<TitlePiece> pieces = {{header->project_name, 13, colour::kBrightText},
                                    {"↗", 12, colour::kDescriptionText},
                                    {header->thread_title, 13, colour::kMenuText},
                                    {"/", 13, colour::kDescriptionText}};
  if (header->is_git) {
    pieces.push_back({header->branch_label, 13, colour::kMutedText, true});
  } else {
    pieces.push_back({"directory", 13, colour::kMutedText});
  }
  return pieces;
}

std::string changes_tab_label(const ChangesViewState& changes,
                              const std::filesystem::path& workspace) {
  if (changes.worktree && morv_core::lexically_equal_paths(*changes.worktree, workspace) &&
      !changes.files.empty())
    return fmt::format("Changes {}", changes.files.size());
  return "Changes";
}

void draw_title_bar(const ui::Context& ctx, const ImRect& rect, const BarInputs& in) {
  TitleBarState& state = in.title;
  ImDrawList* list = ImGui::GetWindowDrawList();
  ui::add_line(list, ImVec2(rect.Min.x, rect.Max.y - 0.5f), ImVec2(rect.Max.x, rect.Max.y - 0.5f),
               ui::to_imgui(colour::kBorder));
  const float yc = rect.GetCenter().y;
  float x = rect.Min.x + (in.sidebar.hidden ? 82 : 12);
  for (const TitlePiece& piece : title_pieces(in.header, !in.snapshot.projects.empty())) {
    if (piece.branch_glyph) {
      paint_branch_glyph(list, ImVec2(x + 7, yc));
      x += 14 + 7;
    }
    ImFont* font = ctx.fonts().get(ui::Family::Proportional, piece.points);
    list->AddText(font, ui::font_size(font), ImVec2(x, yc - ui::line_height(font) / 2),
                  ui::to_imgui(piece.colour), piece.text.c_str());
    x += ui::text_width(font, piece.text) + 7;
  }

  // The account placeholder at the right end.
  ImFont* font = ctx.fonts().get(ui::Family::Proportional, 11);
  const std::string text = state.signed_in ? "  you · signed in  " : "Sign in";
  const float w = ui::text_width(font, text), h = ui::line_height(font);
  const ImVec2 min(rect.Max.x - 10 - w - 4, yc - h / 2 - 2);
  const ImRect button(min, ImVec2(rect.Max.x - 10, yc + h / 2 + 2));
  ImGui::SetCursorScreenPos(button.Min);
  const bool clicked = ImGui::InvisibleButton("##account", button.GetSize());
  const bool hovered = ImGui::IsItemHovered();
  if (state.signed_in) {
    list->AddRectFilled(button.Min, button.Max, ui::to_imgui(ui::kBlack), 255);
    list->AddRect(button.Min, button.Max, ui::to_imgui(colour::kBorder), 255, ImDrawFlags_None, 1);
  } else if (hovered) {
    list->AddRectFilled(button.Min, button.Max, ui::to_imgui(colour::kMenuHoverFill), 6);
  }
  list->AddText(font, ui::font_size(font), ImVec2(button.Min.x + 4, yc - h / 2),
                ui::to_imgui(state.signed_in ? colour::kMenuText : colour::kMutedText),
                text.c_str());
  if (clicked) {
    state.signed_in = !state.signed_in;
    in.requests.toast(state.signed_in ? "Signed in (placeholder)" : "Signed out (placeholder)");
  }
}

void draw_bottom_bar(const ui::Context& ctx, const ImRect& rect, const BarInputs& in) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  ui::add_line(list, ImVec2(rect.Min.x, rect.Min.y + 0.5f), ImVec2(rect.Max.x, rect.Min.y + 0.5f),
               ui::to_imgui(colour::kBorder));
  const float yc = rect.GetCenter().y;
  float x = rect.Min.x;
  if (in.sidebar.hidden) {
    draw_sidebar_toolbar(ctx, rect.Min, false, 72, in.sidebar, in.requests);
    x += 72 + 5;
  } else {
    x += 10 + 5;
  }
  if (in.queue_chip) x += chip(ctx, list, x, yc, "Queue · " + *in.queue_chip) + 5;
  if (in.update_chip) chip(ctx, list, x, yc, *in.update_chip);

  const auto& thread = in.snapshot.selection.thread_id;
  if (!in.header || !thread) return;
  float right = rect.Max.x - 10;
  ImFont* font = ctx.fonts().get(ui::Family::Proportional, 11);

  // From the right: the Changes tab, the Agent tab, then the agent button.
  if (in.header->is_git) {
    // header_tab lays itself out from the cursor: measure, then place.
    const auto tab_at = [&](const std::string& text, bool selected) {
      const float w = ui::text_width(font, text) + 20;
      ImGui::SetCursorScreenPos(ImVec2(right - w, yc - 12));
      const bool hit = header_tab(ctx, text, selected);
      right = ImGui::GetItemRectMin().x - 5;
      return hit;
    };
    const std::string changes = changes_tab_label(in.changes, in.header->workspace);
    if (tab_at(changes, in.changes.shown)) in.requests.open_diff_view(in.header->workspace);
    if (tab_at("Agent", !in.changes.shown))
      in.requests.show_agent_view(in.snapshot.selection.session_id);
    right -= 3;
  }

  const std::string label = in.selected_agent ? in.selected_agent->label() : "Choose Agent";
  const ImVec2 size(text_width_no_wrap(ctx, label, font) + 29, 24);
  const ImRect button(ImVec2(right - size.x, yc - 12), ImVec2(right, yc + 12));
  ImGui::SetCursorScreenPos(button.Min);
  const bool clicked = ImGui::InvisibleButton("##agent-button", size);
  const bool hovered = ImGui::IsItemHovered();
  const bool open = in.picker.is_open_for(*thread);
  if (open || hovered)
    list->AddRectFilled(button.Min, button.Max,
                        ui::to_imgui(open ? colour::kSelectedTabFill : colour::kMenuHoverFill), 6);
  list->AddRect(button.Min, button.Max, ui::to_imgui(open ? colour::kMutedText : colour::kBorder),
                6, ImDrawFlags_None, 1);
  list->AddText(font, ui::font_size(font), ImVec2(button.Min.x + 9, yc - ui::line_height(font) / 2),
                ui::to_imgui(open || hovered ? colour::kBrightText : colour::kMutedText),
                label.c_str());
  paint_chevron(list, ImVec2(button.Max.x - 11, yc), false, colour::kMutedText);
  if (clicked) {
    in.requests.open_agent_picker(
        *thread, ctx.input().pointer.value_or(ImVec2(rect.Max.x - 180, rect.Min.y)));
  }
}

void draw_agent_empty_state(const ui::Context& ctx, const ImRect& rect,
                            const std::optional<morv_core::ThreadId>& thread,
                            const std::optional<morv_core::AgentKind>& selected_agent,
                            ViewRequests& requests) {
  const ImRect area(rect.Min + ImVec2(16, 16), rect.Max - ImVec2(16, 16));
  const ImVec2 want = thread ? ImVec2(468, 174) : ImVec2(360, 112);
  const float w = std::max(std::min(want.x, area.GetWidth() - 40), 0.0f);
  const ImVec2 min(area.GetCenter().x - w / 2, area.GetCenter().y - want.y / 2);
  ImGui::SetCursorScreenPos(min);
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushTextWrapPos(min.x + w);
  {
    constexpr float kLetterSpacing = 1.4f;
    ImFont* font = ctx.fonts().get(ui::Family::Monospace, 12);
    const char* heading = "CODING AGENT";
    const float tw = ui::spaced_text_width(font, heading, kLetterSpacing);
    const float y = ImGui::GetCursorScreenPos().y;
    ui::add_spaced_text(ImGui::GetWindowDrawList(), font, ImVec2(min.x + (w - tw) / 2, y),
                        ui::to_imgui(colour::kDescriptionText), heading, kLetterSpacing);
    ImGui::Dummy(ImVec2(w, ui::line_height(font)));
    ImGui::SetCursorScreenPos(ImVec2(min.x, ImGui::GetCursorScreenPos().y + 10));
  }
  ImGui::Dummy(ImVec2(w, 0));
  if (!thread) {
    semibold_centered(ctx, "Waiting for a thread", w);
    ImGui::Dummy(ImVec2(0, 10));
    centered_desc(ctx, "Select a thread, then Morv opens its coding agent here.", w);
  } else {
    const bool inert = requests.agent_transition_pending_for_thread(*thread);
    semibold_centered(ctx, inert ? "Starting coding agent…" : "Start a coding agent", w);
    ImGui::Dummy(ImVec2(0, 5));
    centered_desc(ctx,
                  selected_agent
                      ? fmt::format("Resume {} or switch this worktree to another agent.",
                                    selected_agent->label())
                      : std::string("Choose one for this worktree. Morv starts it here."),
                  w);
    ImGui::Dummy(ImVec2(0, 14));
    const float tile_w = std::max((w - 20) / 3, 72.0f);
    const float top = ImGui::GetCursorScreenPos().y;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const morv_core::AgentKind agents[] = {
        morv_core::AgentKind::Pi{}, morv_core::AgentKind::Codex{}, morv_core::AgentKind::Claude{}};
    for (int i = 0; i < 3; ++i) {
      const morv_core::AgentKind& agent = agents[i];
      const ImRect tile(ImVec2(min.x + i * (tile_w + 10), top),
                        ImVec2(min.x + i * (tile_w + 10) + tile_w, top + 76));
      ImGui::SetCursorScreenPos(tile.Min);
      bool clicked = false, hovered = false;
      if (!inert) {
        clicked = ImGui::InvisibleButton(("##tile-" + agent.key()).c_str(), tile.GetSize());
        hovered = ImGui::IsItemHovered();
      } else {
        ImGui::Dummy(tile.GetSize());
      }
      const bool current = selected_agent && *selected_agent == agent;
      const ui::Color32 tint = agent_colour(agent);
      const ui::Color32 fill = hovered   ? colour::kMenuHoverFill
                               : current ? colour::kCurrentAgentTile
                                         : colour::kAgentTile;
      const ui::Color32 border = hovered   ? ui::at_opacity(tint, 0.78f)
                                 : current ? ui::at_opacity(tint, 0.58f)
                                           : colour::kBorder;
      list->AddRectFilled(tile.Min, tile.Max, ui::to_imgui(fill), 8);
      list->AddRect(tile.Min + ImVec2(0.5f, 0.5f), tile.Max - ImVec2(0.5f, 0.5f),
                    ui::to_imgui(border), 8, ImDrawFlags_None, 1);
      const ImVec2 disc(tile.GetCenter().x, tile.Min.y + 21);
      ui::add_disc(list, disc, 11, ui::to_imgui(ui::with_alpha(tint, inert ? 10 : 22)));
      paint_agent_mark(list, ctx.fonts(), agent, AgentMarkState::Idle, false, disc, ctx.time());
      const auto centred = [&](ImFont* font, const std::string& text, float dy, ui::Color32 c) {
        const float tw = ui::text_width(font, text);
        list->AddText(
            font, ui::font_size(font),
            ImVec2(tile.GetCenter().x - tw / 2, tile.Min.y + dy - ui::line_height(font) / 2),
            ui::to_imgui(c), text.c_str());
      };
      centred(ctx.fonts().get(ui::Family::Proportional, 12), agent.label(), 46,
              inert ? colour::kDescriptionText : colour::kBrightText);
      centred(ctx.fonts().get(ui::Family::Monospace, 10), current ? "resume" : agent.key(), 63,
              colour::kDescriptionText);
      if (clicked) requests.start_thread_agent(*thread, agent);
    }
    ImGui::SetCursorScreenPos(ImVec2(min.x, top + 76));
  }
  ImGui::PopTextWrapPos();
  ImGui::PopStyleVar();
  ImGui::EndGroup();
}

}  // namespace morv_native
