#include "ui/region_draw.hpp"

#include <algorithm>
#include <limits>

namespace morv_native::ui {
namespace {

bool meets(const ImVec4& a, const ImVec4& b) {
  return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}

ImVec4 intersect(const ImVec4& a, const ImVec4& b) {
  return ImVec4(std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w));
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

ImDrawData& RegionDraw::build(const ImDrawData& frame, const PixelRect& rect) {
  const ImVec2 scale = frame.FramebufferScale, off = frame.DisplayPos;
  auto points = [&](float pixels, float origin, float s) { return origin + pixels / s; };
  // The renderer's scissor is the clip rect in pixels, truncated: x from
  // its left edge, y from its bottom edge (GL's rows run upwards), and the
  // sizes from the differences. A quarter or three quarters of a pixel off
  // the edges truncates to exactly `rect`.
  const ImVec4 clip(points(static_cast<float>(rect.x0) + 0.25f, off.x, scale.x),
                    points(static_cast<float>(rect.y0) - 0.25f, off.y, scale.y),
                    points(static_cast<float>(rect.x1) + 0.75f, off.x, scale.x),
                    points(static_cast<float>(rect.y1) - 0.25f, off.y, scale.y));
  // A pixel more on every side: a triangle reaching into the region by
  // less than a pixel may still cover a pixel centre there.
  const ImVec4 region(points(static_cast<float>(rect.x0) - 1, off.x, scale.x),
                      points(static_cast<float>(rect.y0) - 1, off.y, scale.y),
                      points(static_cast<float>(rect.x1) + 1, off.x, scale.x),
                      points(static_cast<float>(rect.y1) + 1, off.y, scale.y));
  used_.clear();
  int total_vertices = 0, total_indices = 0;
  for (int n = 0; n < frame.CmdListsCount; ++n) {
    const ImDrawList& from = *frame.CmdLists[n];
    ImDrawList& to = list(used_.size());
    remap_.assign(static_cast<std::size_t>(from.VtxBuffer.Size), -1);
    for (const ImDrawCmd& cmd : from.CmdBuffer) {
      if (!meets(cmd.ClipRect, region)) continue;
      ImDrawCmd out = cmd;
      out.ClipRect = intersect(cmd.ClipRect, clip);
      out.VtxOffset = 0;
      out.IdxOffset = static_cast<unsigned int>(to.IdxBuffer.Size);
      const ImDrawVert* v = from.VtxBuffer.Data + cmd.VtxOffset;
      const ImDrawIdx* idx = from.IdxBuffer.Data + cmd.IdxOffset;
      for (unsigned int t = 0; t + 2 < cmd.ElemCount; t += 3) {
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
        if (!meets(cmd.ClipRect, region)) continue;
        to.CmdBuffer.push_back(cmd);
        to.CmdBuffer.back().ClipRect = intersect(cmd.ClipRect, clip);
      }
      to.IdxBuffer = from.IdxBuffer;
      to.VtxBuffer = from.VtxBuffer;
    }
    if (to.CmdBuffer.Size == 0) continue;
    total_vertices += to.VtxBuffer.Size;
    total_indices += to.IdxBuffer.Size;
    used_.push_back(&to);
  }
  data_ = ImDrawData();
  data_.Valid = true;
  data_.CmdLists = used_.data();
  data_.CmdListsCount = static_cast<int>(used_.size());
  data_.TotalVtxCount = total_vertices;
  data_.TotalIdxCount = total_indices;
  data_.DisplayPos = frame.DisplayPos;
  data_.DisplaySize = frame.DisplaySize;
  data_.FramebufferScale = scale;
  return data_;
}

}  // namespace morv_native::ui
