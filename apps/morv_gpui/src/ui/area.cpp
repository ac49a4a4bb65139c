#include "ui/area.hpp"

#include <algorithm>

#include "ui/context.hpp"

namespace morv_native::ui {

namespace {

constexpr ImGuiWindowFlags kAreaFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoFocusOnAppearing;

constexpr float kFadeSeconds = 0.1f;

}  // namespace

bool begin_area(const char* id, const AreaOptions& o) {
  const Margin& m = o.frame.margin;
  ImGui::SetNextWindowPos(o.pos, ImGuiCond_Always, o.pivot);
  ImGuiWindowFlags flags = kAreaFlags;
  if (o.content_size) {
    flags &= ~ImGuiWindowFlags_AlwaysAutoResize;
    ImGui::SetNextWindowSize(
        ImVec2(o.content_size->x + m.left + m.right, o.content_size->y + m.top + m.bottom));
  } else {
    ImGui::SetNextWindowSizeConstraints(
        ImVec2(o.min_content_width + m.left + m.right, 0),
        ImVec2(o.max_content_width >= FLT_MAX ? FLT_MAX : o.max_content_width + m.left + m.right,
               FLT_MAX));
  }
  float alpha = 1.0f;
  if (o.fade_in) {
    ImGuiWindow* existing = ImGui::FindWindowByName(id);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImHashStr(id) ^ 0x5f3759dfu;
    const bool was_visible = existing != nullptr && existing->WasActive;
    float shown_since = storage->GetFloat(key, -1.0f);
    if (!was_visible || shown_since < 0.0f) {
      shown_since = static_cast<float>(ImGui::GetTime());
      storage->SetFloat(key, shown_since);
    }
    alpha =
        std::clamp((static_cast<float>(ImGui::GetTime()) - shown_since) / kFadeSeconds, 0.0f, 1.0f);
    if (alpha < 1.0f) o.fade_in->changes_every_frame();
  }
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::max(alpha, 0.05f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(m.left, m.top));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, o.frame.radius);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  const bool open = ImGui::Begin(id, nullptr, flags);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Areas lie above every panel, and each later one above the earlier ones
  // (the modal, then the agent picker and the toast of the foreground).
  ImGui::BringWindowToDisplayFront(window);
  ImDrawList* list = window->DrawList;
  list->PushClipRectFullScreen();
  FrameStyle frame = o.frame;
  frame.fill = at_opacity(frame.fill, alpha);
  frame.stroke = at_opacity(frame.stroke, alpha);
  frame.shadow.colour = at_opacity(frame.shadow.colour, alpha);
  paint_frame(list, window->Rect(), frame);
  list->PopClipRect();
  return open;
}

ImRect end_area() {
  const ImRect rect = ImGui::GetCurrentWindow()->Rect();
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
  return rect;
}

}  // namespace morv_native::ui
