// The draw data of one region of a frame: only the triangles that can
// touch the region, in their order, with the vertices they use, each
// command clipped to the region. The renderer's cost in software GL follows
// the vertices it is handed, so a region of a few rows costs a few rows,
// not the whole window; fills that cannot show there are left out as well
// (ui/covered_fills). Drawn over the kept picture, the region cleared to
// `kClearColour` first, it leaves every pixel as the whole frame would have
// drawn it.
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
  RegionDraw() = default;
  RegionDraw(const RegionDraw&) = delete;
  RegionDraw& operator=(const RegionDraw&) = delete;
  ~RegionDraw();

  // `rect` in framebuffer pixels of `frame`; the renderer's scissor for
  // each command then keeps just the pixels of `rect` that it keeps in the
  // whole frame. The result lives until the next call.
  ImDrawData& build(const ImDrawData& frame, const PixelRect& rect);

 private:
  ImDrawList& list(std::size_t i);

  CoveredFills covered_;
  ImDrawData data_;
  std::vector<std::unique_ptr<ImDrawList>> lists_;
  std::vector<ImDrawList*> used_;
  std::vector<int> remap_;  // a frame vertex's index in its region list, or -1
};

}  // namespace morv_native::ui
