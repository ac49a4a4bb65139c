// Filled rectangles of a frame that cannot show in a region of it, so that
// the renderer need not shade their pixels. A window, the panel in it and
// the terminal pane in that each fill the same place, and a software
// renderer pays for every layer at every pixel, though only the last one
// shows. A fill is a rectangle of two triangles in one colour from the font
// atlas's white pixel, as ImGui's own filled rectangles are. Skipped are:
// - a fill whose pixels in the region a later opaque fill covers wholly:
//   whatever it left there is painted over;
// - an opaque fill of the colour the region was cleared to, where no
//   triangle drawn before it and not skipped touches its pixels: it would
//   give each pixel the colour the pixel already has.
// A pixel counts as covered only where a fill reaches well past its centre,
// and as touched wherever a triangle comes near its centre, so that the
// renderer's rounding cannot make a skipped fill show.
//
// Reuses its storage from one frame to the next. UI thread only (it reads
// the ImGui context's font atlas).
#pragma once

#include <imgui.h>

#include <span>
#include <vector>

#include "ui/frame_damage.hpp"

namespace morv_native::ui {

class CoveredFills {
 public:
  // Finds the fills of `frame` that cannot show in `rect` (framebuffer
  // pixels of `frame`) once `rect` is cleared to `cleared` (an ImGui
  // colour) and `frame` is drawn over it.
  void find(const ImDrawData& frame, const PixelRect& rect, ImU32 cleared);

  // The fills of list `list` found last: the index (into the list's index
  // buffer) of each one's first triangle, ascending. A fill is six indices.
  std::span<const unsigned int> skipped(int list) const;

  static constexpr unsigned int kFillIndices = 6;

 private:
  struct Fill {
    int list = 0;
    unsigned int index = 0;  // of its first triangle in the list's index buffer
    PixelRect shown;         // the pixels of the region it may touch
    PixelRect covers;        // the pixels it surely paints, within its scissor
    ImU32 colour = 0;
    bool skip = false;
  };

  void collect(const ImDrawData& frame, const PixelRect& rect);
  bool paints_nothing_new(const ImDrawData& frame, const PixelRect& rect, std::size_t fill) const;

  std::vector<Fill> fills_;
  std::vector<std::vector<unsigned int>> skipped_;
};

}  // namespace morv_native::ui
