// Rules (separators, borders, dividers) on the pixel grid, and icon strokes
// and filled circles as ImGui draws them, for the views that draw the same
// few sizes many times a frame. ImGui works out every circle's outline and
// its anti-aliased fringe anew each time; here it draws each size of disc
// once into a scratch list, and later ones are its vertices, indices and
// texture coordinates moved to where they go (what that buys is in
// apps/morv_gpui/bench/ledger.md). What is drawn is ImGui's own shape to
// within rounding. UI thread only.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>

namespace morv_native::ui {

// A rule: a line centred on the segment from a to b. One along an axis lies
// on the pixel grid (at ImGui's framebuffer scale): its width rounds to
// whole pixels, at least one, and its edges and ends move to the nearest
// pixel boundaries (from halfway, to the later one), so a 1-point line is
// one pixel of its colour at scale 1. Others are ImGui's own lines.
void add_line(ImDrawList* list, ImVec2 a, ImVec2 b, ImU32 colour, float thickness = 1.0f);

// The pixel-grid rectangle of a rule along an axis, in points; none for a
// slanted one (or no thickness).
std::optional<ImRect> rule_rect(ImVec2 a, ImVec2 b, float thickness, float scale);

// An icon's stroke, exactly as ImDrawList::AddLine draws it (off the pixel
// grid, unlike a rule), so that it meets the icon's other shapes where they
// were placed.
void add_stroke(ImDrawList* list, ImVec2 a, ImVec2 b, ImU32 colour, float thickness = 1.0f);

// As ImDrawList::AddCircleFilled with ImGui's own number of sides.
void add_disc(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour);

}  // namespace morv_native::ui
