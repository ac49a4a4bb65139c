#include "views/agent_picker.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "ui/area.hpp"
#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/draw.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

constexpr float kWidth = 224;
constexpr float kMargin = 6;
constexpr float kAgentRowHeight = 30;
constexpr float kHeadingPoints = 12;
// The margins, the heading, the agent rows and the separator under them.
constexpr float kFixedHeight = 130;

}  // namespace

std::vector<PickerItem> picker_items(const AgentPickerInputs& state) {
  std::vector<PickerItem> items;
  if (state.current) {
    const std::string label = state.current->label();
    if (state.live) {
      items.push_back({fmt::format("Restart {}", label), agent_menu::Restart{*state.current}});
      items.push_back({fmt::format("Stop {}", label), agent_menu::Stop{}});
    } else {
      items.push_back({fmt::format("{} {}", state.saved_session ? "Resume" : "Start", label),
                       agent_menu::StartOrResume{*state.current}});
    }
  }
  if (state.workspace)
    items.push_back({"Reveal in Finder", agent_menu::RevealInFinder{*state.workspace}});
  return items;
}

float agent_picker_height(std::size_t items) {
  return kFixedHeight + kMenuRowHeight * static_cast<float>(items);
}

namespace {

// The picker's rows inside its area; a click sets `close` or `chosen`.
void agent_picker_body(const ui::Context& ctx, const AgentPickerInputs& state,
                       const std::vector<PickerItem>& items, bool& close,
                       std::optional<AgentMenuAction>& chosen) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImFont* label_font = proportional(ctx, kHeadingPoints);
  ImFont* key_font = ctx.fonts().get(ui::Family::Monospace, 11);
  ImGui::PushFont(label_font);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kBrightText));
  ImGui::TextUnformatted("Coding agent");
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::Dummy(ImVec2(0, 4));

  ImDrawList* list = ImGui::GetWindowDrawList();
  const morv_core::AgentKind agents[] = {morv_core::AgentKind::Pi{}, morv_core::AgentKind::Codex{},
                                         morv_core::AgentKind::Claude{}};
  for (const morv_core::AgentKind& agent : agents) {
    const float w = std::min(ImGui::GetContentRegionAvail().x, 240.0f);
    const bool clicked = ImGui::InvisibleButton(("##picker-" + agent.key()).c_str(),
                                                ImVec2(std::max(w, 1.0f), kAgentRowHeight));
    const bool hovered = ImGui::IsItemHovered();
    const ImRect row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    const bool current = state.current && *state.current == agent;
    if (hovered) {
      list->AddRectFilled(row.Min, row.Max, ui::to_imgui(colour::kMenuHoverFill), 6);
    } else if (current) {
      list->AddRectFilled(row.Min, row.Max, ui::to_imgui(colour::kCurrentPickerRow), 6);
    }
    const float yc = row.GetCenter().y;
    if (current) {
      const ImVec2 c(row.Min.x + 14, yc);
      const ImVec2 pts[] = {c + ImVec2(-4, 0), c + ImVec2(-1.2f, 3), c + ImVec2(4.5f, -3.5f)};
      list->AddPolyline(pts, 3, ui::to_imgui(colour::kAccent), ImDrawFlags_None, 1.45f);
    }
    const std::string label = agent.label();
    list->AddText(label_font, ui::font_size(label_font),
                  ImVec2(row.Min.x + 30, yc - ui::line_height(label_font) / 2),
                  ui::to_imgui(current || hovered ? colour::kBrightText : colour::kMenuText),
                  label.c_str());
    const std::string key = agent.key();
    list->AddText(
        key_font, ui::font_size(key_font),
        ImVec2(row.Max.x - 10 - ui::text_width(key_font, key), yc - ui::line_height(key_font) / 2),
        ui::to_imgui(colour::kDescriptionText), key.c_str());
    if (clicked) {
      if (current) {
        close = true;
      } else {
        chosen = agent_menu::ChooseAgent{agent};
      }
    }
  }

  ImGui::Dummy(ImVec2(0, 3));
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(w, 1));
    ui::add_line(list, ImVec2(at.x + 6, at.y + 0.5f), ImVec2(at.x + w - 6, at.y + 0.5f),
                 ui::to_imgui(colour::kBorder));
  }
  ImGui::Dummy(ImVec2(0, 5));
  for (const PickerItem& item : items) {
    if (menu_button(ctx, item.text, false)) chosen = item.action;
  }
  ImGui::PopStyleVar();
}

}  // namespace

std::optional<AgentMenuAction> draw_agent_picker(const ui::Context& ctx, AgentPickerState& state,
                                                 const AgentPickerInputs& inputs) {
  if (!state.target) return std::nullopt;
  const std::vector<PickerItem> items = picker_items(inputs);
  const ImVec2 size(kWidth, agent_picker_height(items.size()));
  ui::AreaOptions options;
  options.pos = anchored_popover_pos(ctx.screen_rect(), state.target->anchor, size);
  options.layer = ui::Layer::Foreground;
  options.frame = {
      colour::kPopoverFill,     1.0f,
      colour::kBorder,          8,
      ui::Margin::all(kMargin), ui::Shadow{ImVec2(0, 8), 24, 0, ui::with_alpha(ui::kBlack, 140)}};
  options.content_size = size - ImVec2(2 * kMargin, 2 * kMargin);
  bool close_requested = false;
  std::optional<AgentMenuAction> chosen;
  ui::begin_area("##agent-picker", options);
  agent_picker_body(ctx, inputs, items, close_requested, chosen);
  const ImRect rect = ui::end_area();

  if (close_requested) {
    state.close();
    return std::nullopt;
  }
  if (chosen) {
    state.close();
    return chosen;
  }
  const bool just_opened = std::exchange(state.just_opened, false);
  if (!just_opened && ctx.input().pointer && clicked_outside(ctx.input(), rect)) state.close();
  if (ctx.input().key_pressed(ui::key::Escape)) state.close();
  return std::nullopt;
}

}  // namespace morv_native
