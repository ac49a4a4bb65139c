#include "ui/shapes.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace morv_native::ui {

namespace {

// Everything ImGui's drawing of a disc depends on besides where it goes.
struct Key {
  float radius = 0;
  ImDrawListFlags flags = 0;
  float fringe = 0;
  const ImDrawListSharedData* data = nullptr;
  float max_error = 0;
  float arc_cutoff = 0;
  ImVec2 white_uv;

  bool operator==(const Key& o) const {
    return radius == o.radius && flags == o.flags && fringe == o.fringe && data == o.data &&
           max_error == o.max_error && arc_cutoff == o.arc_cutoff && white_uv.x == o.white_uv.x &&
           white_uv.y == o.white_uv.y;
  }
};

// One disc as ImGui drew it: each vertex relative to the centre, the mask
// that gives its colour from the disc's (the fringe's outer edge is clear),
// and the indices from the first vertex.
struct Stamp {
  struct Vertex {
    ImVec2 offset;
    ImVec2 uv;
    ImU32 colour_mask = ~0u;
  };
  Key key;
  std::vector<Vertex> vertices;
  std::vector<ImDrawIdx> indices;
};

constexpr std::size_t kMaxStamps = 32;

Key key_of(float radius, const ImDrawList* list) {
  const ImDrawListSharedData* data = list->_Data;
  Key key;
  key.radius = radius;
  key.flags = list->Flags;
  key.fringe = list->_FringeScale;
  key.data = data;
  key.max_error = data->CircleSegmentMaxError;
  key.arc_cutoff = data->ArcFastRadiusCutoff;
  key.white_uv = data->TexUvWhitePixel;
  return key;
}

Stamp record(const Key& key, const ImDrawList* like) {
  ImDrawList scratch(like->_Data);
  scratch._ResetForNewFrame();
  scratch.Flags = key.flags;
  scratch._FringeScale = key.fringe;
  scratch.AddCircleFilled(ImVec2(0, 0), key.radius, IM_COL32_WHITE, 0);
  Stamp stamp;
  stamp.key = key;
  for (const ImDrawVert& v : scratch.VtxBuffer)
    stamp.vertices.push_back(
        {v.pos, v.uv, (v.col & IM_COL32_A_MASK) != 0 ? ~0u : ~IM_COL32_A_MASK});
  stamp.indices.assign(scratch.IdxBuffer.begin(), scratch.IdxBuffer.end());
  return stamp;
}

const Stamp& stamp_of(float radius, const ImDrawList* list) {
  static std::vector<Stamp> stamps;
  const Key key = key_of(radius, list);
  for (const Stamp& s : stamps) {
    if (s.key == key) return s;
  }
  // Views draw a few sizes; more means the atlas or the style changed what
  // they look like.
  if (stamps.size() >= kMaxStamps) stamps.clear();
  stamps.push_back(record(key, list));
  return stamps.back();
}

void put(ImDrawList* list, const Stamp& stamp, ImVec2 centre, ImU32 colour) {
  const auto vertices = static_cast<int>(stamp.vertices.size());
  const auto indices = static_cast<int>(stamp.indices.size());
  list->PrimReserve(indices, vertices);
  // Read after reserving: a full 16-bit index range starts a new command.
  const unsigned base = list->_VtxCurrentIdx;
  ImDrawVert* const out = list->_VtxWritePtr;
  const Stamp::Vertex* const from = stamp.vertices.data();
  for (int k = 0; k < vertices; ++k) {
    out[k].pos = ImVec2(centre.x + from[k].offset.x, centre.y + from[k].offset.y);
    out[k].uv = from[k].uv;
    out[k].col = colour & from[k].colour_mask;
  }
  ImDrawIdx* const idx = list->_IdxWritePtr;
  const ImDrawIdx* const order = stamp.indices.data();
  for (int k = 0; k < indices; ++k) idx[k] = static_cast<ImDrawIdx>(base + order[k]);
  list->_VtxWritePtr = out + vertices;
  list->_IdxWritePtr = idx + indices;
  list->_VtxCurrentIdx = base + static_cast<unsigned>(vertices);
}

}  // namespace

std::optional<ImRect> rule_rect(ImVec2 a, ImVec2 b, float thickness, float scale) {
  const bool horizontal = a.y == b.y;
  if (!(horizontal || a.x == b.x) || !(thickness > 0) || !(scale > 0)) return std::nullopt;
  const auto boundary = [scale](float pixels) { return std::floor(pixels + 0.5f) / scale; };
  const float width = std::max(1.0f, std::floor(thickness * scale + 0.5f));
  const float centre = (horizontal ? a.y : a.x) * scale;
  const float near = boundary(centre - width / 2);
  const float far = near + width / scale;
  const float from = boundary(std::min(horizontal ? a.x : a.y, horizontal ? b.x : b.y) * scale);
  const float to = boundary(std::max(horizontal ? a.x : a.y, horizontal ? b.x : b.y) * scale);
  return horizontal ? ImRect(from, near, to, far) : ImRect(near, from, far, to);
}

void add_line(ImDrawList* list, ImVec2 a, ImVec2 b, ImU32 colour, float thickness) {
  if ((colour & IM_COL32_A_MASK) == 0) return;
  const auto rect = rule_rect(a, b, thickness, ImGui::GetIO().DisplayFramebufferScale.x);
  if (!rect) {
    list->AddLine(a, b, colour, thickness);
    return;
  }
  // Edges on pixel boundaries need no anti-aliased fringe.
  if (rect->Min.x < rect->Max.x && rect->Min.y < rect->Max.y) {
    list->AddRectFilled(rect->Min, rect->Max, colour);
  }
}

void add_stroke(ImDrawList* list, ImVec2 a, ImVec2 b, ImU32 colour, float thickness) {
  if ((colour & IM_COL32_A_MASK) == 0) return;
  list->AddLine(a, b, colour, thickness);
}

void add_disc(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour) {
  if ((colour & IM_COL32_A_MASK) == 0 || !(radius > 0)) return;
  put(list, stamp_of(radius, list), centre, colour);
}

}  // namespace morv_native::ui
