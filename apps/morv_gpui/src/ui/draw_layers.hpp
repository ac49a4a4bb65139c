// Draw lists an application keeps itself, outside ImGui's windows, put into
// a frame's draw data: each one right after the window list it lies on
// (its anchor), so that it covers that list and lies under whatever is drawn
// after it (child windows, popups, other windows). A layer can then be
// painted again on its own and shown with the rest of the last frame, as a
// terminal's cells are when its output is all that changed.
#pragma once

#include <imgui.h>

#include <span>

namespace morv_native::ui {

struct DrawLayer {
  const ImDrawList* anchor = nullptr;
  ImDrawList* list = nullptr;
};

class ComposedDraw {
 public:
  // `frame` with `layers` in place; a layer whose anchor is not among the
  // frame's lists is left out, as is one with nothing to draw. The result
  // refers to the lists of both and lives until the next call.
  const ImDrawData& compose(const ImDrawData& frame, std::span<const DrawLayer> layers);

 private:
  ImDrawData data_;
  ImVector<ImDrawList*> lists_;
};

}  // namespace morv_native::ui
