// How a panel or floating area looks from outside: fill, stroke, corner
// radius, inner margin and drop shadow. ImGui has no shadows and draws its
// own window background; `paint_frame` draws all of it ourselves so that
// the stored colours go through `to_imgui` once.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/colour.hpp"

namespace morv_native::ui {

struct Margin {
  float left = 0, right = 0, top = 0, bottom = 0;
  static Margin all(float v) { return {v, v, v, v}; }
  static Margin symmetric(float x, float y) { return {x, x, y, y}; }
};

struct Shadow {
  ImVec2 offset;
  float blur = 0;
  float spread = 0;
  Color32 colour = kTransparent;
};

struct FrameStyle {
  Color32 fill = kTransparent;
  float stroke_width = 0;
  Color32 stroke = kTransparent;
  float radius = 0;
  Margin margin;
  Shadow shadow;
};

// The shadow (a soft blur approximated by layered rounded rectangles), the
// fill and the stroke of `rect`, in that order.
void paint_frame(ImDrawList* list, const ImRect& rect, const FrameStyle& style);

}  // namespace morv_native::ui
