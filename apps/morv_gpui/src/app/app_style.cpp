#include "app/app_style.hpp"

#include <imgui.h>

#include "views/palette.hpp"

namespace morv_native {

void apply_app_style() {
  ImGuiStyle& style = ImGui::GetStyle();
  auto set = [&](ImGuiCol slot, ui::Color32 c) { style.Colors[slot] = ui::to_imgui_vec4(c); };
  set(ImGuiCol_Text, colour::kMenuText);
  set(ImGuiCol_WindowBg, colour::kWindowBackground);
  set(ImGuiCol_ChildBg, colour::kWindowBackground);
  set(ImGuiCol_PopupBg, colour::kWindowBackground);
  set(ImGuiCol_TableRowBgAlt, colour::kMenuHoverFill);
  // Text edits sit on the extreme background.
  set(ImGuiCol_FrameBg, ui::kBlack);
  set(ImGuiCol_FrameBgHovered, colour::kMenuHoverFill);
  set(ImGuiCol_FrameBgActive, colour::kSelectedTabFill);
  set(ImGuiCol_Button, colour::kWidgetFill);
  set(ImGuiCol_ButtonHovered, colour::kMenuHoverFill);
  set(ImGuiCol_ButtonActive, colour::kSelectedTabFill);
  set(ImGuiCol_Header, colour::kSelectedTabFill);
  set(ImGuiCol_HeaderHovered, colour::kMenuHoverFill);
  set(ImGuiCol_HeaderActive, colour::kSelectedTabFill);
  set(ImGuiCol_TextSelectedBg, colour::kSelectedTabFill);
  set(ImGuiCol_Border, colour::kBorder);
  set(ImGuiCol_Separator, colour::kBorder);
  style.WindowBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.ItemSpacing = ImVec2(6, 6);
  style.FramePadding = ImVec2(10, 6);
}

}  // namespace morv_native
