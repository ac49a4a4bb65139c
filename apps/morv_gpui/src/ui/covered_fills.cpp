#include "ui/covered_fills.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/scissor.hpp"

namespace morv_native::ui {
namespace {

// How far past a pixel's centre an edge must lie to count as covering it,
// and how near it to count as touching it, in pixels: far more than the
// renderer's rounding of vertex positions.
constexpr float kSlack = 1.0f / 16;
// Smaller fills cost the renderer little: they are drawn as they are.
constexpr long long kMinPixels = 1024;
// How many earlier triangles are looked at for an opaque fill of the
// cleared colour; past that it is drawn.
constexpr unsigned int kMaxLookBack = 3 * 4096;

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool meets(const PixelRect& a, const PixelRect& b) { return !intersect(a, b).empty(); }

bool within(const PixelRect& inner, const PixelRect& outer) {
  return inner.empty() || (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
                           inner.y1 <= outer.y1);
}

// A box of framebuffer pixels, as floats.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Box box_of(const ImDrawVert* v, const ImDrawIdx* idx, int count, const ImDrawData& frame) {
  const ImVec2 off = frame.DisplayPos, s = frame.FramebufferScale;
  Box b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int k = 0; k < count; ++k) {
    const ImVec2 p = (v[idx[k]].pos - off) * s;
    b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  }
  return b;
}

// The pixels whose centres lie within `slack` of the box (outward for a
// positive slack, inward for a negative one).
PixelRect centres_within(const Box& b, float slack) {
  const auto first = [&](float edge) {
    return static_cast<int>(std::ceil(std::max(edge - 0.5f - slack, -1e9f)));
  };
  const auto end = [&](float edge) {
    return static_cast<int>(std::floor(std::min(edge - 0.5f + slack, 1e9f))) + 1;
  };
  return {first(b.x0), first(b.y0), end(b.x1), end(b.y1)};
}

PixelRect touched(const Box& b) { return centres_within(b, kSlack); }
PixelRect covered(const Box& b) { return centres_within(b, -kSlack); }

// Whether the six indices at `idx` draw one axis-aligned rectangle in one
// colour from the white pixel, as ImGui's `PrimRect` writes them.
bool is_fill(const ImDrawVert* v, const ImDrawIdx* idx, ImVec2 white) {
  if (idx[3] != idx[0] || idx[4] != idx[2]) return false;
  const ImDrawVert* corner[4] = {&v[idx[0]], &v[idx[1]], &v[idx[2]], &v[idx[5]]};
  for (const ImDrawVert* c : corner) {
    if (c->uv.x != white.x || c->uv.y != white.y || c->col != corner[0]->col) return false;
  }
  const ImVec2 a = corner[0]->pos, b = corner[1]->pos, c = corner[2]->pos, d = corner[3]->pos;
  return (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x) ||
         (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y);
}

bool opaque(ImU32 colour) { return (colour & IM_COL32_A_MASK) == IM_COL32_A_MASK; }

}  // namespace

std::span<const unsigned int> CoveredFills::skipped(int list) const {
  if (list < 0 || static_cast<std::size_t>(list) >= skipped_.size()) return {};
  return skipped_[static_cast<std::size_t>(list)];
}

void CoveredFills::collect(const ImDrawData& frame, const PixelRect& rect) {
  fills_.clear();
  const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
  const ImVec2 white = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
  for (int n = 0; n < frame.CmdListsCount; ++n) {
    for (const ImDrawCmd& cmd : frame.CmdLists[n]->CmdBuffer) {
      // What a callback does to the renderer's state is not known here.
      if (cmd.UserCallback != nullptr) return;
    }
  }
  for (int n = 0; n < frame.CmdListsCount; ++n) {
    const ImDrawList& list = *frame.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.TextureId != atlas) continue;
      const PixelRect scissor = intersect(scissor_pixels(cmd.ClipRect, frame), rect);
      const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset;
      const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
      for (unsigned int t = 0; t + kFillIndices <= cmd.ElemCount;) {
        if (!is_fill(v, idx + t, white)) {
          t += 3;
          continue;
        }
        const Box box = box_of(v, idx + t, static_cast<int>(kFillIndices), frame);
        if (static_cast<double>(box.x1 - box.x0) * (box.y1 - box.y0) >= kMinPixels) {
          fills_.push_back({n, cmd.IdxOffset + t, intersect(touched(box), scissor),
                            intersect(covered(box), scissor), v[idx[t]].col, false});
        }
        t += kFillIndices;
      }
    }
  }
}

bool CoveredFills::paints_nothing_new(const ImDrawData& frame, const PixelRect& rect,
                                      std::size_t fill) const {
  const Fill& f = fills_[fill];
  unsigned int looked = 0;
  std::size_t next_fill = 0;  // the next fill in drawing order
  for (int n = 0; n <= f.list; ++n) {
    const ImDrawList& list = *frame.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (n == f.list && cmd.IdxOffset >= f.index) return true;
      const PixelRect scissor = intersect(scissor_pixels(cmd.ClipRect, frame), rect);
      if (!meets(scissor, f.shown)) continue;
      const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset;
      const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
      for (unsigned int t = 0; t + 3 <= cmd.ElemCount; t += 3) {
        const unsigned int at = cmd.IdxOffset + t;
        if (n == f.list && at >= f.index) return true;
        while (next_fill < fill &&
               (fills_[next_fill].list < n ||
                (fills_[next_fill].list == n && fills_[next_fill].index + kFillIndices <= at)))
          ++next_fill;
        const Fill* other = next_fill < fill ? &fills_[next_fill] : nullptr;
        if (other != nullptr && other->skip && other->list == n && other->index <= at) continue;
        if (++looked > kMaxLookBack) return false;
        if (meets(intersect(touched(box_of(v, idx + t, 3, frame)), scissor), f.shown)) return false;
      }
    }
  }
  return true;
}

void CoveredFills::find(const ImDrawData& frame, const PixelRect& rect, ImU32 cleared) {
  collect(frame, rect);
  // Painted over by a later opaque fill, or nowhere in the region at all.
  for (std::size_t i = 0; i < fills_.size(); ++i) {
    Fill& f = fills_[i];
    f.skip = f.shown.empty();
    for (std::size_t j = i + 1; !f.skip && j < fills_.size(); ++j) {
      f.skip = opaque(fills_[j].colour) && within(f.shown, fills_[j].covers);
    }
  }
  // The cleared colour over nothing drawn yet.
  for (std::size_t i = 0; i < fills_.size(); ++i) {
    Fill& f = fills_[i];
    if (!f.skip && f.colour == cleared) f.skip = paints_nothing_new(frame, rect, i);
  }
  skipped_.resize(static_cast<std::size_t>(frame.CmdListsCount));
  for (std::vector<unsigned int>& each : skipped_) each.clear();
  for (const Fill& f : fills_) {
    if (f.skip) skipped_[static_cast<std::size_t>(f.list)].push_back(f.index);
  }
}

}  // namespace morv_native::ui
