// The draw data of one region of a frame: only the triangles that can
// touch the region, in their order, with the vertices they use, each
// command clipped to the region. The renderer's cost in software GL follows
// the vertices it is handed, so a region of a few rows costs a few rows,
// not the whole window; fills that cannot show there are left out as well
// (ui/covered_fills). Drawn over the region cleared to `kClearColour`, it
// leaves every pixel as the whole frame would have drawn it. A part of the
// picture is cleared by the draw data itself, with a fill drawn by the
// same program as every other triangle: a scissored clear would have the
// software driver build a program of its own for it, which takes longer
// than drawing the region.
//
// Reuses its storage from one region to the next. UI thread only.
#pragma once

#include <imgui.h>

#include <memory>
#include <vector>

#include "ui/covered_fills.hpp"
#include "ui/frame_damage.hpp"

namespace morv_native::ui {

// What a region is cleared to before it is drawn: opaque black.
inline constexpr ImU32 kClearColour = IM_COL32(0, 0, 0, 255);

class RegionDraw {
 public:
  enum class Clear {
    Done,  // the caller cleared the region (the whole picture, cleared at once)
    Fill,  // the draw data fills it first
  };

  RegionDraw() = default;
  RegionDraw(const RegionDraw&) = delete;
  RegionDraw& operator=(const RegionDraw&) = delete;
  ~RegionDraw();

  // `rect` in framebuffer pixels of `frame`; the renderer's scissor for
  // each command then keeps just the pixels of `rect` that it keeps in the
  // whole frame. The result lives until the next call.
  ImDrawData& build(const ImDrawData& frame, const PixelRect& rect, Clear clear);

 private:
  ImDrawList& list(std::size_t i);

  CoveredFills covered_;
  ImDrawData data_;
  std::vector<std::unique_ptr<ImDrawList>> lists_;
  std::vector<ImDrawList*> used_;
  std::vector<int> remap_;  // a frame vertex's index in its region list, or -1
};

}  // namespace morv_native::ui
