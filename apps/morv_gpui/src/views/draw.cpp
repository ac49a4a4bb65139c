#include "views/draw.hpp"

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>

#include "ui/text.hpp"
#include "views/palette.hpp"

namespace morv_native {

ImFont* proportional(const ui::Context& ctx, float points) {
  return ctx.fonts().get(ui::Family::Proportional, points);
}

ImFont* monospace(const ui::Context& ctx, float points) {
  return ctx.fonts().get(ui::Family::Monospace, points);
}

bool styled_button(const ui::Context& ctx, std::string_view label, const ButtonLook& look,
                   ImVec2 size) {
  ImGui::PushFont(proportional(ctx, look.points));
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(look.text));
  ImGui::PushStyleColor(ImGuiCol_Button, ui::to_imgui(look.fill));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::to_imgui(look.fill));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::to_imgui(look.fill));
  ImGui::PushStyleColor(ImGuiCol_Border, ui::to_imgui(look.border));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, look.border.a == 0 ? 0.0f : 1.0f);
  const bool clicked = ImGui::Button(std::string(label).c_str(), size);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(5);
  ImGui::PopFont();
  return clicked;
}

ui::Color32 agent_colour(const morv_core::AgentKind& agent) {
  if (agent.is<morv_core::AgentKind::Pi>()) return colour::kPiAgent;
  if (agent.is<morv_core::AgentKind::Codex>()) return colour::kCodexAgent;
  if (agent.is<morv_core::AgentKind::Claude>()) return colour::kClaudeAgent;
  return colour::kCustomAgent;
}

void field_label(const ui::Context& ctx, std::string_view text) {
  ImGui::PushFont(proportional(ctx, 12));
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kMutedText));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::Dummy(ImVec2(0, 6));
}

bool primary_button(const ui::Context& ctx, std::string_view text) {
  return styled_button(ctx, text, {.text = colour::kBrightText, .border = colour::kBorder});
}

bool header_tab(const ui::Context& ctx, std::string_view text, bool selected) {
  const ButtonLook look =
      selected ? ButtonLook{11, colour::kBrightText, colour::kSelectedTabFill, colour::kMutedText}
               : ButtonLook{11, colour::kMutedText, ui::kTransparent, colour::kBorder};
  return styled_button(ctx, text, look);
}

void centered_desc(const ui::Context& ctx, std::string_view text, float width) {
  constexpr float kLineHeight = 18.6f;
  constexpr float kLetterSpacing = 0.12f;
  const ImFont* font = proportional(ctx, 12);
  const float size = ui::font_size(font);
  const float wrap = std::min(width, 360.0f);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const char* p = text.data();
  const char* end = text.data() + text.size();
  float y = origin.y;
  while (p < end) {
    const char* line_end = font->CalcWordWrapPositionA(size / font->FontSize, p, end, wrap);
    if (line_end == p) line_end = p + 1;
    const char* newline = std::find(p, line_end, '\n');
    if (newline < line_end) line_end = newline;
    const std::string_view line(p, static_cast<std::size_t>(line_end - p));
    const float w = ui::spaced_text_width(font, line, kLetterSpacing);
    ui::add_spaced_text(list, font,
                        ImVec2(origin.x + (width - w) * 0.5f, y + (kLineHeight - size) * 0.5f),
                        ui::to_imgui(colour::kDescriptionText), line, kLetterSpacing);
    y += kLineHeight;
    p = line_end;
    while (p < end && (*p == ' ' || *p == '\n')) ++p;
  }
  ImGui::Dummy(ImVec2(width, y - origin.y));
}

void semibold_centered(const ui::Context& ctx, std::string_view text, float width) {
  ImFont* font = proportional(ctx, 15);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(
      ImVec2(origin.x + (width - ui::text_width(font, text)) * 0.5f, origin.y));
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kBrightText));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  const ImRect label(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const float size = ui::font_size(font);
  const ImVec2 extent =
      font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
  const ImVec2 at(label.GetCenter().x - extent.x * 0.5f + 0.35f,
                  label.GetCenter().y - extent.y * 0.5f);
  ImGui::GetWindowDrawList()->AddText(font, size, at, ui::to_imgui(colour::kBrightText),
                                      text.data(), text.data() + text.size());
  ImGui::SetCursorScreenPos(ImVec2(origin.x, label.Max.y));
}

float text_width_no_wrap(const ui::Context&, std::string_view text, const ImFont* font) {
  return ui::text_width(font, text);
}

void paint_truncated_text(const ui::Context& ctx, const ImRect& rect, std::string_view text,
                          const ImFont* font, ui::Color32 colour, HAlign align) {
  if (rect.GetWidth() < 1.0f || rect.GetHeight() < 1.0f) return;
  paint_truncated_text(ctx, rect, text, ui::text_width(font, text), font, colour, align);
}

void paint_truncated_text(const ui::Context&, const ImRect& rect, std::string_view text,
                          float text_width, const ImFont* font, ui::Color32 colour, HAlign align) {
  if (rect.GetWidth() < 1.0f || rect.GetHeight() < 1.0f) return;
  // A text that fits is drawn as it is; only a cut one is built anew.
  std::string cut;
  std::string_view line = text;
  float width = text_width;
  if (text_width > rect.GetWidth()) {
    cut = ui::cut_one_line(font, text, rect.GetWidth());
    line = cut;
    width = ui::text_width(font, line);
  }
  const float height = ui::line_height(font);
  float x = rect.Min.x;
  if (align == HAlign::Center) x = rect.GetCenter().x - width * 0.5f;
  if (align == HAlign::Right) x = rect.Max.x - width;
  const float y = rect.GetCenter().y - height * 0.5f;
  // Glyphs are cut to the rectangle as they are written, which keeps the
  // draw list's clip rectangle, and so its command, as it is.
  const ImVec4 clip(rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y);
  ImGui::GetWindowDrawList()->AddText(font, ui::font_size(font), ImVec2(x, y), ui::to_imgui(colour),
                                      line.data(), line.data() + line.size(), 0.0f, &clip);
}

bool menu_button(const ui::Context& ctx, std::string_view text, bool danger) {
  const ImVec2 size(std::min(ImGui::GetContentRegionAvail().x, 240.0f), kMenuRowHeight);
  const std::string id = std::string("##menu-") + std::string(text);
  const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(std::max(size.x, 1.0f), size.y));
  const bool hovered = ImGui::IsItemHovered();
  const ImRect row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (hovered) {
    list->AddRectFilled(
        row.Min, row.Max,
        ui::to_imgui(danger ? ui::with_alpha(colour::kDanger, 30) : colour::kMenuHoverFill), 6.0f);
  }
  const ImFont* font = proportional(ctx, 12);
  const ui::Color32 text_colour = danger    ? colour::kDanger
                                  : hovered ? colour::kBrightText
                                            : colour::kMenuText;
  const float fs = ui::font_size(font);
  list->AddText(font, fs, ImVec2(row.Min.x + 10, row.GetCenter().y - fs * 0.5f),
                ui::to_imgui(text_colour), text.data(), text.data() + text.size());
  return clicked;
}

void paint_chevron(ImDrawList* list, ImVec2 centre, bool folded, ui::Color32 colour) {
  const ImVec2 right[] = {centre + ImVec2(-2, -3.5f), centre + ImVec2(1.5f, 0),
                          centre + ImVec2(-2, 3.5f)};
  const ImVec2 down[] = {centre + ImVec2(-3.5f, -1.8f), centre + ImVec2(0, 1.7f),
                         centre + ImVec2(3.5f, -1.8f)};
  list->AddPolyline(folded ? right : down, 3, ui::to_imgui(colour), ImDrawFlags_None, 1.35f);
}

ImVec2 anchored_popover_pos(const ImRect& screen, ImVec2 anchor, ImVec2 size) {
  const float min_x = screen.Min.x + 10, min_y = screen.Min.y + 10;
  const float max_x = screen.Max.x - 10 - size.x, max_y = screen.Max.y - 10 - size.y;
  float x = anchor.x + 8 + size.x <= screen.Max.x - 10 ? anchor.x + 8 : anchor.x - size.x - 8;
  float y = anchor.y + 8 + size.y <= screen.Max.y - 10 ? anchor.y + 8 : anchor.y - size.y - 8;
  x = std::min(std::max(x, min_x), max_x);
  y = std::min(std::max(y, min_y), max_y);
  // A screen smaller than the popover keeps it at the top-left bound.
  if (max_x < min_x) x = min_x;
  if (max_y < min_y) y = min_y;
  return ImVec2(x, y);
}

bool clicked_outside(const ui::FrameInput& input, const ImRect& rect) {
  const std::optional<ImVec2> at = input.primary_click();
  if (!at) return false;
  // The edge counts as inside.
  return at->x < rect.Min.x || at->x > rect.Max.x || at->y < rect.Min.y || at->y > rect.Max.y;
}

}  // namespace morv_native
