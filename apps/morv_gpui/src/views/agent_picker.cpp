#include "views/agent_picker.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_style.hpp"
#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/draw.hpp"

namespace morv_native {

namespace {

constexpr ui::Color32 kTick = ui::hex(0x72B7F2);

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

void agent_picker_body(const ui::Context& ctx, const AgentPickerInputs& state, bool& close,
                       std::optional<AgentMenuAction>& chosen) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImFont* label_font = ctx.fonts().get(ui::Family::Proportional, 12);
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
    const bool clicked =
        ImGui::InvisibleButton(("##picker-" + agent.key()).c_str(), ImVec2(std::max(w, 1.0f), 30));
    const bool hovered = ImGui::IsItemHovered();
    const ImRect row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    const bool current = state.current && *state.current == agent;
    if (hovered) {
      list->AddRectFilled(row.Min, row.Max, ui::to_imgui(colour::kMenuHoverFill), 6);
    } else if (current) {
      list->AddRectFilled(row.Min, row.Max, ui::to_imgui(ui::Color32{0x18, 0x1D, 0x23, 0xB8}), 6);
    }
    const float yc = row.GetCenter().y;
    if (current) {
      const ImVec2 c(row.Min.x + 14, yc);
      const ImVec2 pts[] = {c + ImVec2(-4, 0), c + ImVec2(-1.2f, 3), c + ImVec2(4.5f, -3.5f)};
      list->AddPolyline(pts, 3, ui::to_imgui(kTick), ImDrawFlags_None, 1.45f);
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
  for (const PickerItem& item : picker_items(state)) {
    if (menu_button(ctx, item.text, false)) chosen = item.action;
  }
  ImGui::PopStyleVar();
}

}  // namespace morv_native
