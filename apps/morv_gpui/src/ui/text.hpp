// Text layout helpers over ImGui's fonts: sizes, one-line widths and a line
// cut to a width with an ellipsis. UTF-8 in, UTF-8 out.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

namespace morv_native::ui {

// The size to draw `font` at, in points (its rasterised size undone by the
// content scale).
float font_size(const ImFont* font);
float text_width(const ImFont* font, std::string_view text);
float line_height(const ImFont* font);

// `text` when it fits in `width` on one line; otherwise its longest prefix
// (cut between characters) followed by "…" that fits, or "…" alone when
// not even one character does.
std::string fit_one_line(const ImFont* font, std::string_view text, float width);
// The cut half of `fit_one_line`, for a text already measured wider than
// `width`.
std::string cut_one_line(const ImFont* font, std::string_view text, float width);

// One line with `spacing` points of letter spacing after every character
// but the last (ImGui's layout has none): its width, and its drawing from
// `at` (the line's top left).
float spaced_text_width(const ImFont* font, std::string_view text, float spacing);
void add_spaced_text(ImDrawList* list, const ImFont* font, ImVec2 at, ImU32 colour,
                     std::string_view text, float spacing);

}  // namespace morv_native::ui
