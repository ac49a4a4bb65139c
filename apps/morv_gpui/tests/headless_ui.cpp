#include "headless_ui.hpp"

#include <algorithm>
#include <cfloat>

#include "app/app_style.hpp"

namespace morv_native::testing {

HeadlessUi::HeadlessUi() : context_(ImGui::CreateContext()) {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(1080, 720);
  io.DeltaTime = 1.0f / 60.0f;
}

HeadlessUi::~HeadlessUi() { ImGui::DestroyContext(context_); }

void HeadlessUi::build_fonts() {
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
}

ui::FrameInput begin_frame(const FrameScript& script) {
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = static_cast<float>(script.seconds);
  io.MousePos = script.mouse.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
  io.MouseDown[0] = script.mouse_down;
  io.MouseDown[1] = script.secondary_down;
  ImGui::NewFrame();
  ui::FrameInput input;
  input.events = script.events;
  input.pointer = script.mouse;
  return input;
}

HeadlessViews::HeadlessViews() {
  fonts = ui::Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ui::ToolkitDeps{});
  apply_app_style();
  ui_.build_fonts();
}

void HeadlessViews::frame(const FrameScript& script,
                          const std::function<void(const ui::Context&)>& draw) {
  const ui::FrameInput input = begin_frame(script);
  const ui::Context ctx(input, fonts, repaint, &window);
  draw(ctx);
  ImGui::Render();
}

const ImDrawList* draw_list_of(const char* window_name) {
  ImGuiWindow* window = ImGui::FindWindowByName(window_name);
  if (window == nullptr || !window->Active) return nullptr;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i) {
    if (data->CmdLists[i] == window->DrawList) return window->DrawList;
  }
  return nullptr;
}

std::optional<ImRect> bounds_of_colour(const ImDrawList* list, ImU32 colour) {
  if (list == nullptr) return std::nullopt;
  std::optional<ImRect> box;
  for (const ImDrawVert& v : list->VtxBuffer) {
    if (v.col != colour) continue;
    if (!box) {
      box = ImRect(v.pos, v.pos);
    } else {
      box->Add(v.pos);
    }
  }
  return box;
}

const ImGuiWindow* shown_overlay(ImGuiWindowFlags kind) {
  const ImGuiWindow* shown = nullptr;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (w->Active && (w->Flags & kind) && !(w->Flags & ImGuiWindowFlags_ChildWindow)) shown = w;
  }
  return shown;
}

std::optional<float> inset_of_colour(const ImGuiWindow& window, ImU32 colour) {
  const std::optional<ImRect> box = bounds_of_colour(window.DrawList, colour);
  if (!box) return std::nullopt;
  return std::min({box->Min.x - window.Pos.x, box->Min.y - window.Pos.y,
                   window.Pos.x + window.Size.x - box->Max.x});
}

ui::InputEvent press(ImVec2 at, bool double_click) {
  return ui::PointerEvent{ui::PointerButton::Primary, true, at, 0, double_click};
}
ui::InputEvent release(ImVec2 at, bool double_click) {
  return ui::PointerEvent{ui::PointerButton::Primary, false, at, 0, double_click};
}
ui::InputEvent key_press(int key, std::uint8_t mods) { return ui::KeyEvent{key, mods, false}; }

}  // namespace morv_native::testing
