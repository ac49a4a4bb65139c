// Lines and filled circles as ImGui draws them, for the views that draw the
// same few sizes many times a frame (separators, icon strokes, dots).
// ImGui works out every outline and its anti-aliased fringe anew each time;
// here it draws each kind once into a scratch list, and later ones are its
// vertices, indices and texture coordinates moved to where they go. What
// is drawn is ImGui's own shape to within rounding. UI thread only.
#pragma once

#include <imgui.h>

namespace morv_native::ui {

// As ImDrawList::AddLine. Lines along an axis are stamped; others are
// ImGui's.
void add_line(ImDrawList* list, ImVec2 a, ImVec2 b, ImU32 colour, float thickness = 1.0f);

// As ImDrawList::AddCircleFilled with ImGui's own number of sides.
void add_disc(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour);

}  // namespace morv_native::ui
