#include "ui/panels.hpp"

#include <algorithm>

#include "ui/shapes.hpp"

namespace morv_native::ui {

namespace {
constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoScrollWithMouse;
}  // namespace

Response sense_area(const char* id, const ImRect& rect) {
  Response response;
  response.rect = rect;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 saved = window->DC.CursorPos;
  ImGui::SetCursorScreenPos(rect.Min);
  const ImVec2 size(std::max(1.0f, rect.GetWidth()), std::max(1.0f, rect.GetHeight()));
  response.clicked = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_MouseButtonLeft);
  ImGui::SetItemAllowOverlap();
  response.hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const ImGuiID item = ImGui::GetItemID();
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID drag_key = item + 1;
  const bool was_dragging = storage->GetBool(drag_key, false);
  response.held = active;
  response.dragging = active && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  response.drag_started = response.dragging && !was_dragging;
  storage->SetBool(drag_key, response.dragging);
  window->DC.CursorPos = saved;
  return response;
}

Response Panels::panel(const char* id, const ImRect& rect, Color32 fill, Edge edge, bool sense,
                       const PanelContents& contents) {
  ImGui::SetNextWindowPos(rect.Min);
  ImGui::SetNextWindowSize(rect.GetSize());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imgui(fill));
  Response response;
  response.rect = rect;
  const bool open = ImGui::Begin(id, nullptr, kPanelFlags);
  // The panel has read them; the tooltips and menus its contents open keep
  // the toolkit's own padding, else their text touches their frame.
  ImGui::PopStyleVar(3);
  if (open) {
    if (sense) response = sense_area("##panel-sense", rect);
    if (contents) contents(rect);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 line = to_imgui(separator_);
    // Each covers the panel's last row or column of pixels.
    switch (edge) {
      case Edge::Left:
        add_line(list, ImVec2(rect.Max.x - 0.5f, rect.Min.y), ImVec2(rect.Max.x - 0.5f, rect.Max.y),
                 line);
        break;
      case Edge::Top:
        add_line(list, ImVec2(rect.Min.x, rect.Max.y - 0.5f), ImVec2(rect.Max.x, rect.Max.y - 0.5f),
                 line);
        break;
      case Edge::Bottom:
        add_line(list, ImVec2(rect.Min.x, rect.Min.y + 0.5f), ImVec2(rect.Max.x, rect.Min.y + 0.5f),
                 line);
        break;
      case Edge::None:
        break;
    }
  }
  ImGui::End();
  ImGui::PopStyleColor();
  return response;
}

void Panels::left(const char* id, float width, Color32 fill, const PanelContents& contents) {
  const float w = std::min(width, rest_.GetWidth());
  const ImRect rect(rest_.Min, ImVec2(rest_.Min.x + w, rest_.Max.y));
  rest_.Min.x += w;
  panel(id, rect, fill, Edge::Left, false, contents);
}

Response Panels::top(const char* id, float height, Color32 fill, const PanelContents& contents) {
  const float h = std::min(height, rest_.GetHeight());
  const ImRect rect(rest_.Min, ImVec2(rest_.Max.x, rest_.Min.y + h));
  rest_.Min.y += h;
  return panel(id, rect, fill, Edge::Top, true, contents);
}

void Panels::bottom(const char* id, float height, Color32 fill, const PanelContents& contents) {
  const float h = std::min(height, rest_.GetHeight());
  const ImRect rect(ImVec2(rest_.Min.x, rest_.Max.y - h), rest_.Max);
  rest_.Max.y -= h;
  panel(id, rect, fill, Edge::Bottom, false, contents);
}

void Panels::central(const char* id, Color32 fill, const PanelContents& contents) {
  panel(id, rest_, fill, Edge::None, false, contents);
}

}  // namespace morv_native::ui
