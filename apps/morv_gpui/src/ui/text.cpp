#include "ui/text.hpp"

#include <imgui_internal.h>

#include <cfloat>

namespace morv_native::ui {

float font_size(const ImFont* font) { return font->FontSize * ImGui::GetIO().FontGlobalScale; }

float text_width(const ImFont* font, std::string_view text) {
  if (text.empty()) return 0.0f;
  return font->CalcTextSizeA(font_size(font), FLT_MAX, 0.0f, text.data(), text.data() + text.size())
      .x;
}

float line_height(const ImFont* font) { return font_size(font); }

std::string fit_one_line(const ImFont* font, std::string_view text, float width) {
  if (text_width(font, text) <= width) return std::string(text);
  return cut_one_line(font, text, width);
}

std::string cut_one_line(const ImFont* font, std::string_view text, float width) {
  static constexpr std::string_view kEllipsis = "…";
  const float budget = width - text_width(font, kEllipsis);
  // Walk character boundaries; keep the longest prefix within the budget.
  std::size_t keep = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (text_width(font, text.substr(0, next)) > budget) break;
    keep = next;
    i = next;
  }
  return std::string(text.substr(0, keep)) + std::string(kEllipsis);
}

namespace {

// Calls `each(start, end, advance)` for every character of `text`.
template <class F>
void for_each_char(const ImFont* font, std::string_view text, F&& each) {
  const float scale = font_size(font) / font->FontSize;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    unsigned int c = 0;
    const int length = ImTextCharFromUtf8(&c, p, end);
    const char* next = p + (length > 0 ? length : 1);
    each(p, next, font->GetCharAdvance(static_cast<ImWchar>(c)) * scale);
    p = next;
  }
}

}  // namespace

float spaced_text_width(const ImFont* font, std::string_view text, float spacing) {
  float width = 0;
  int count = 0;
  for_each_char(font, text, [&](const char*, const char*, float advance) {
    width += advance;
    ++count;
  });
  return count > 1 ? width + spacing * static_cast<float>(count - 1) : width;
}

void add_spaced_text(ImDrawList* list, const ImFont* font, ImVec2 at, ImU32 colour,
                     std::string_view text, float spacing) {
  const float size = font_size(font);
  for_each_char(font, text, [&](const char* start, const char* next, float advance) {
    list->AddText(font, size, at, colour, start, next);
    at.x += advance + spacing;
  });
}

}  // namespace morv_native::ui
