#include "app/app_style.hpp"

#include <imgui.h>

namespace morv_native {

void apply_app_style() {
  ImGuiStyle& style = ImGui::GetStyle();
  auto set = [&](ImGuiCol slot, ui::Color32 c) { style.Colors[slot] = ui::to_imgui_vec4(c); };
  set(ImGuiCol_Text, colour::kMenuText);
  set(ImGuiCol_WindowBg, colour::kWindowBackground);
  set(ImGuiCol_ChildBg, colour::kWindowBackground);
  set(ImGuiCol_PopupBg, colour::kWindowBackground);
  set(ImGuiCol_TableRowBgAlt, ui::hex(0x181C21));
  // Text edits sit on the extreme background.
  set(ImGuiCol_FrameBg, ui::hex(0x000000));
  set(ImGuiCol_FrameBgHovered, ui::hex(0x181C21));
  set(ImGuiCol_FrameBgActive, ui::hex(0x222831));
  set(ImGuiCol_Button, ui::hex(0x15191E));
  set(ImGuiCol_ButtonHovered, ui::hex(0x181C21));
  set(ImGuiCol_ButtonActive, ui::hex(0x222831));
  set(ImGuiCol_Header, ui::hex(0x222831));
  set(ImGuiCol_HeaderHovered, ui::hex(0x181C21));
  set(ImGuiCol_HeaderActive, ui::hex(0x222831));
  set(ImGuiCol_TextSelectedBg, ui::hex(0x222831));
  set(ImGuiCol_Border, colour::kBorder);
  set(ImGuiCol_Separator, colour::kBorder);
  style.WindowBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.ItemSpacing = ImVec2(6, 6);
  style.FramePadding = ImVec2(10, 6);
}

}  // namespace morv_native
