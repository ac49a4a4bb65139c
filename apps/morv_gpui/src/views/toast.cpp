#include "views/toast.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "ui/area.hpp"
#include "ui/text.hpp"
#include "views/palette.hpp"

namespace morv_native {

void draw_toast(const ui::Context& ctx, const ToastState& toast) {
  if (toast.text.empty() || ctx.time() >= toast.until) return;
  const ImRect screen = ctx.screen_rect();
  ui::AreaOptions options;
  options.pos = ImVec2(screen.Max.x - 16, screen.Max.y - 16);
  options.pivot = ImVec2(1, 1);
  options.layer = ui::Layer::Foreground;
  options.frame = {colour::kPopoverFill,
                   1.0f,
                   colour::kBorder,
                   10,
                   ui::Margin{14, 14, 10, 10},
                   ui::Shadow{ImVec2(0, 8), 24, 0, ui::with_alpha(ui::kBlack, 120)}};
  ImFont* font = ctx.fonts().get(ui::Family::Proportional, 13);
  // Contents between 160 and 360 points wide, the text wrapping at the
  // widest.
  const float width = std::clamp(ui::text_width(font, toast.text), 160.0f, 360.0f);
  const ImVec2 text_size =
      font->CalcTextSizeA(ui::font_size(font), FLT_MAX, 360.0f, toast.text.c_str());
  options.content_size = ImVec2(width, text_size.y);
  ui::begin_area("##toast", options);
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kMenuText));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(toast.text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ui::end_area();
  ctx.changes_at(toast.until);
}

}  // namespace morv_native
