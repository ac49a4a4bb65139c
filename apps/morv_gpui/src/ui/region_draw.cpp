#include "ui/region_draw.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "ui/scissor.hpp"

namespace morv_native::ui {
namespace {

// A framebuffer pixel coordinate in points.
float points(float pixels, float origin, float scale) { return origin + pixels / scale; }

bool meets(const ImVec4& a, const ImVec4& b) {
  return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}

// A clip rect whose scissor is exactly `pixels`: a quarter or three
// quarters of a pixel off its edges truncates to them.
ImVec4 clip_of_pixels(const PixelRect& pixels, const ImDrawData& frame) {
  const ImVec2 off = frame.DisplayPos, s = frame.FramebufferScale;
  return ImVec4(points(static_cast<float>(pixels.x0) + 0.25f, off.x, s.x),
                points(static_cast<float>(pixels.y0) - 0.25f, off.y, s.y),
                points(static_cast<float>(pixels.x1) + 0.75f, off.x, s.x),
                points(static_cast<float>(pixels.y1) - 0.25f, off.y, s.y));
}

// The clip rect that keeps, of a command of the whole frame, just the
// pixels it keeps there that lie in `rect`. Intersecting the clip rects
// themselves would not do: a command's own edge inside the region then
// meets the region's offsets and truncates to a row or column less.
std::optional<ImVec4> clip_within(const ImVec4& clip, const PixelRect& rect,
                                  const ImDrawData& frame) {
  const PixelRect own = scissor_pixels(clip, frame);
  const PixelRect kept{std::max(own.x0, rect.x0), std::max(own.y0, rect.y0),
                       std::min(own.x1, rect.x1), std::min(own.y1, rect.y1)};
  if (own.empty() || kept.empty()) return std::nullopt;
  return clip_of_pixels(kept, frame);
}

}  // namespace

RegionDraw::~RegionDraw() = default;

ImDrawList& RegionDraw::list(std::size_t i) {
  while (lists_.size() <= i)
    lists_.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
  ImDrawList& l = *lists_[i];
  l.CmdBuffer.resize(0);
  l.IdxBuffer.resize(0);
  l.VtxBuffer.resize(0);
  return l;
}

void RegionDraw::add_fill(const ImDrawData& frame, const PixelRect& rect) {
  ImDrawList& to = list(used_.size());
  const ImVec2 scale = frame.FramebufferScale, off = frame.DisplayPos;
  // A pixel past the region on every side: the scissor keeps exactly the
  // region, every pixel centre of which lies well inside.
  const ImVec2 a(points(static_cast<float>(rect.x0) - 1, off.x, scale.x),
                 points(static_cast<float>(rect.y0) - 1, off.y, scale.y));
  const ImVec2 b(points(static_cast<float>(rect.x1) + 1, off.x, scale.x),
                 points(static_cast<float>(rect.y1) + 1, off.y, scale.y));
  const ImVec2 uv = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
  const ImDrawVert corners[4] = {{a, uv, kClearColour},
                                 {ImVec2(b.x, a.y), uv, kClearColour},
                                 {b, uv, kClearColour},
                                 {ImVec2(a.x, b.y), uv, kClearColour}};
  for (const ImDrawVert& v : corners) to.VtxBuffer.push_back(v);
  for (const ImDrawIdx i : {0, 1, 2, 0, 2, 3}) to.IdxBuffer.push_back(i);
  ImDrawCmd cmd;
  cmd.ClipRect = clip_of_pixels(rect, frame);
  cmd.TextureId = ImGui::GetIO().Fonts->TexID;
  cmd.ElemCount = 6;
  to.CmdBuffer.push_back(cmd);
  total_vertices_ += to.VtxBuffer.Size;
  total_indices_ += to.IdxBuffer.Size;
  used_.push_back(&to);
}

void RegionDraw::add_region(const ImDrawData& frame, const PixelRect& rect) {
  const ImVec2 scale = frame.FramebufferScale, off = frame.DisplayPos;
  // A pixel more on every side: a triangle reaching into the region by
  // less than a pixel may still cover a pixel centre there.
  const ImVec4 region(points(static_cast<float>(rect.x0) - 1, off.x, scale.x),
                      points(static_cast<float>(rect.y0) - 1, off.y, scale.y),
                      points(static_cast<float>(rect.x1) + 1, off.x, scale.x),
                      points(static_cast<float>(rect.y1) + 1, off.y, scale.y));
  covered_.find(frame, rect, kClearColour);
  for (int n = 0; n < frame.CmdListsCount; ++n) {
    const ImDrawList& from = *frame.CmdLists[n];
    ImDrawList& to = list(used_.size());
    remap_.assign(static_cast<std::size_t>(from.VtxBuffer.Size), -1);
    const std::span<const unsigned int> skipped = covered_.skipped(n);
    std::size_t next_skipped = 0;
    for (const ImDrawCmd& cmd : from.CmdBuffer) {
      if (!meets(cmd.ClipRect, region)) continue;
      const std::optional<ImVec4> clip = clip_within(cmd.ClipRect, rect, frame);
      if (!clip) continue;
      ImDrawCmd out = cmd;
      out.ClipRect = *clip;
      out.VtxOffset = 0;
      out.IdxOffset = static_cast<unsigned int>(to.IdxBuffer.Size);
      const ImDrawVert* v = from.VtxBuffer.Data + cmd.VtxOffset;
      const ImDrawIdx* idx = from.IdxBuffer.Data + cmd.IdxOffset;
      for (unsigned int t = 0; t + 2 < cmd.ElemCount; t += 3) {
        const unsigned int first = cmd.IdxOffset + t;
        while (next_skipped < skipped.size() &&
               skipped[next_skipped] + CoveredFills::kFillIndices <= first)
          ++next_skipped;
        if (next_skipped < skipped.size() && skipped[next_skipped] <= first) continue;
        ImVec4 box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (unsigned int k = 0; k < 3; ++k) {
          const ImVec2 p = v[idx[t + k]].pos;
          box = ImVec4(std::min(box.x, p.x), std::min(box.y, p.y), std::max(box.z, p.x),
                       std::max(box.w, p.y));
        }
        if (!meets(box, region)) continue;
        for (unsigned int k = 0; k < 3; ++k) {
          const std::size_t at = cmd.VtxOffset + idx[t + k];
          if (remap_[at] < 0) {
            remap_[at] = to.VtxBuffer.Size;
            to.VtxBuffer.push_back(from.VtxBuffer[static_cast<int>(at)]);
          }
          to.IdxBuffer.push_back(static_cast<ImDrawIdx>(remap_[at]));
        }
      }
      out.ElemCount = static_cast<unsigned int>(to.IdxBuffer.Size) - out.IdxOffset;
      if (out.ElemCount > 0) to.CmdBuffer.push_back(out);
    }
    // Indices are 16 bits: a region list that outgrew them keeps all its
    // triangles, still clipped to the region.
    if (to.VtxBuffer.Size > std::numeric_limits<ImDrawIdx>::max()) {
      to.CmdBuffer.resize(0);
      for (const ImDrawCmd& cmd : from.CmdBuffer) {
        const std::optional<ImVec4> clip = clip_within(cmd.ClipRect, rect, frame);
        if (!meets(cmd.ClipRect, region) || !clip) continue;
        to.CmdBuffer.push_back(cmd);
        to.CmdBuffer.back().ClipRect = *clip;
      }
      to.IdxBuffer = from.IdxBuffer;
      to.VtxBuffer = from.VtxBuffer;
    }
    if (to.CmdBuffer.Size == 0) continue;
    total_vertices_ += to.VtxBuffer.Size;
    total_indices_ += to.IdxBuffer.Size;
    used_.push_back(&to);
  }
}

ImDrawData& RegionDraw::build(const ImDrawData& frame, std::span<const PixelRect> rects,
                              Under under) {
  used_.clear();
  total_vertices_ = total_indices_ = 0;
  for (const PixelRect& rect : rects) {
    if (rect.empty()) continue;
    if (under == Under::Anything) add_fill(frame, rect);
    add_region(frame, rect);
  }
  data_ = ImDrawData();
  data_.Valid = true;
  data_.CmdLists = used_.data();
  data_.CmdListsCount = static_cast<int>(used_.size());
  data_.TotalVtxCount = total_vertices_;
  data_.TotalIdxCount = total_indices_;
  data_.DisplayPos = frame.DisplayPos;
  data_.DisplaySize = frame.DisplaySize;
  data_.FramebufferScale = frame.FramebufferScale;
  return data_;
}

}  // namespace morv_native::ui
