#include "ui/shapes.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morv_native::ui {

namespace {

enum class Kind : std::uint8_t { Disc, Right, Left, Down, Up };
constexpr std::size_t kKinds = 5;

// Everything ImGui's drawing of a shape depends on besides where it goes.
struct Key {
  Kind kind = Kind::Disc;
  float size = 0;  // a disc's radius, a line's thickness
  ImDrawListFlags flags = 0;
  float fringe = 0;
  const ImDrawListSharedData* data = nullptr;
  float max_error = 0;
  float arc_cutoff = 0;
  ImVec2 white_uv;
  ImVec4 line_uv;

  bool operator==(const Key& o) const {
    return kind == o.kind && size == o.size && flags == o.flags && fringe == o.fringe &&
           data == o.data && max_error == o.max_error && arc_cutoff == o.arc_cutoff &&
           white_uv.x == o.white_uv.x && white_uv.y == o.white_uv.y && line_uv.x == o.line_uv.x &&
           line_uv.y == o.line_uv.y && line_uv.z == o.line_uv.z && line_uv.w == o.line_uv.w;
  }
};

// One shape as ImGui drew it: each vertex relative to the point it hangs
// from (a line's first or second end, a disc's centre), whether it is
// opaque or the fringe's clear edge, and the indices from the first vertex.
struct Stamp {
  struct Vertex {
    ImVec2 offset;
    ImVec2 uv;
    bool opaque = true;
    bool at_second = false;
  };
  Key key;
  std::vector<Vertex> vertices;
  std::vector<ImDrawIdx> indices;
};

// The length of the lines stamps are taken from: long enough that every
// vertex is plainly at one end.
constexpr float kLength = 64;
// Thicker lines are left to ImGui.
constexpr float kMaxThickness = 16;
constexpr std::size_t kMaxStamps = 32;

Key key_of(Kind kind, float size, const ImDrawList* list) {
  const ImDrawListSharedData* data = list->_Data;
  Key key;
  key.kind = kind;
  key.size = size;
  key.flags = list->Flags;
  key.fringe = list->_FringeScale;
  key.data = data;
  key.max_error = data->CircleSegmentMaxError;
  key.arc_cutoff = data->ArcFastRadiusCutoff;
  key.white_uv = data->TexUvWhitePixel;
  if (kind != Kind::Disc && data->TexUvLines != nullptr) {
    key.line_uv =
        data->TexUvLines[std::clamp(static_cast<int>(size), 0, IM_DRAWLIST_TEX_LINES_WIDTH_MAX)];
  }
  return key;
}

Stamp record(const Key& key, const ImDrawList* like) {
  ImDrawList scratch(like->_Data);
  scratch._ResetForNewFrame();
  scratch.Flags = key.flags;
  scratch._FringeScale = key.fringe;
  ImVec2 first(0, 0);
  ImVec2 second(0, 0);
  switch (key.kind) {
    case Kind::Disc:
      scratch.AddCircleFilled(first, key.size, IM_COL32_WHITE, 0);
      break;
    case Kind::Right:
      second = ImVec2(kLength, 0);
      break;
    case Kind::Left:
      first = ImVec2(kLength, 0);
      break;
    case Kind::Down:
      second = ImVec2(0, kLength);
      break;
    case Kind::Up:
      first = ImVec2(0, kLength);
      break;
  }
  if (key.kind != Kind::Disc) scratch.AddLine(first, second, IM_COL32_WHITE, key.size);

  Stamp stamp;
  stamp.key = key;
  for (const ImDrawVert& v : scratch.VtxBuffer) {
    const ImVec2 to_first(v.pos.x - first.x, v.pos.y - first.y);
    const ImVec2 to_second(v.pos.x - second.x, v.pos.y - second.y);
    const bool at_second = ImLengthSqr(to_second) < ImLengthSqr(to_first);
    stamp.vertices.push_back(
        {at_second ? to_second : to_first, v.uv, (v.col & IM_COL32_A_MASK) != 0, at_second});
  }
  stamp.indices.assign(scratch.IdxBuffer.begin(), scratch.IdxBuffer.end());
  return stamp;
}

const Stamp& stamp_of(Kind kind, float size, const ImDrawList* list) {
  static std::array<std::vector<Stamp>, kKinds> stamps;
  std::vector<Stamp>& of_kind = stamps[static_cast<std::size_t>(kind)];
  const Key key = key_of(kind, size, list);
  for (const Stamp& s : of_kind) {
    if (s.key == key) return s;
  }
  // Views draw a few sizes of each kind; more means the atlas or the style
  // changed what they look like.
  if (of_kind.size() >= kMaxStamps) of_kind.clear();
  of_kind.push_back(record(key, list));
  return of_kind.back();
}

void put(ImDrawList* list, const Stamp& stamp, ImVec2 first, ImVec2 second, ImU32 colour) {
  const auto vertices = static_cast<int>(stamp.vertices.size());
  const auto indices = static_cast<int>(stamp.indices.size());
  list->PrimReserve(indices, vertices);
  // Read after reserving: a full 16-bit index range starts a new command.
  const unsigned base = list->_VtxCurrentIdx;
  const ImU32 clear = colour & ~IM_COL32_A_MASK;
  ImDrawVert* out = list->_VtxWritePtr;
  for (const Stamp::Vertex& v : stamp.vertices) {
    const ImVec2 from = v.at_second ? second : first;
    out->pos = ImVec2(from.x + v.offset.x, from.y + v.offset.y);
    out->uv = v.uv;
    out->col = v.opaque ? colour : clear;
    ++out;
  }
  ImDrawIdx* idx = list->_IdxWritePtr;
  for (const ImDrawIdx i : stamp.indices) *idx++ = static_cast<ImDrawIdx>(base + i);
  list->_VtxWritePtr = out;
  list->_IdxWritePtr = idx;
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
  Kind kind;
  if (a.y == b.y && a.x < b.x) {
    kind = Kind::Right;
  } else if (a.y == b.y && a.x > b.x) {
    kind = Kind::Left;
  } else if (a.x == b.x && a.y < b.y) {
    kind = Kind::Down;
  } else if (a.x == b.x && a.y > b.y) {
    kind = Kind::Up;
  } else {
    list->AddLine(a, b, colour, thickness);
    return;
  }
  if (!(thickness > 0 && thickness <= kMaxThickness)) {
    list->AddLine(a, b, colour, thickness);
    return;
  }
  put(list, stamp_of(kind, thickness, list), a, b, colour);
}

void add_disc(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour) {
  if ((colour & IM_COL32_A_MASK) == 0 || !(radius > 0)) return;
  put(list, stamp_of(Kind::Disc, radius, list), centre, centre, colour);
}

}  // namespace morv_native::ui
