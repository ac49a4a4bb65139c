// The draw data of some regions of a frame: for each, only the triangles
// that can touch it, in their order, with the vertices they use, each
// command clipped to the region. The renderer's cost in software GL follows
// the vertices it is handed, so a region of a few rows costs a few rows,
// not the whole window; fills that cannot show there are left out as well
// (ui/covered_fills). Each region's draw opens with a fill of
// `kClearColour` over it, which is what a clear would leave, so it can be
// drawn over whatever the kept picture holds there: it leaves every pixel
// as the whole frame drawn over a cleared window would, and all regions go
// to the renderer in one call, without a clear of its own for each (which a
// software renderer draws as a quad of its own, with shaders of its own).
//
// Reuses its storage from one build to the next. UI thread only (a fill
// uses the ImGui context's font atlas).
#pragma once

#include <imgui.h>

#include <memory>
#include <span>
#include <vector>

#include "ui/covered_fills.hpp"
#include "ui/frame_damage.hpp"

namespace morv_native::ui {

// What the window is cleared to before a frame is drawn, and what each
// region's first fill paints: opaque black.
inline constexpr ImU32 kClearColour = IM_COL32(0, 0, 0, 255);

class RegionDraw {
 public:
  RegionDraw() = default;
  RegionDraw(const RegionDraw&) = delete;
  RegionDraw& operator=(const RegionDraw&) = delete;
  ~RegionDraw();

  // What lies under the regions when their draw data is drawn.
  enum class Under {
    Anything,  // the kept picture: each region opens with its fill
    Cleared,   // a window cleared to `kClearColour`: no fill
  };

  // `rects` in framebuffer pixels of `frame`, disjoint; the renderer's
  // scissor for each command then keeps just the pixels of its region that
  // it keeps in the whole frame. The result lives until the next call.
  ImDrawData& build(const ImDrawData& frame, std::span<const PixelRect> rects, Under under);

 private:
  ImDrawList& list(std::size_t i);
  void add_fill(const ImDrawData& frame, const PixelRect& rect);
  void add_region(const ImDrawData& frame, const PixelRect& rect);

  CoveredFills covered_;
  ImDrawData data_;
  std::vector<std::unique_ptr<ImDrawList>> lists_;
  std::vector<ImDrawList*> used_;
  std::vector<int> remap_;  // a frame vertex's index in its region list, or -1
  int total_vertices_ = 0, total_indices_ = 0;
};

}  // namespace morv_native::ui
