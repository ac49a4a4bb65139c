#include "ui/frame_damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morv_native::ui {
namespace {

bool same_vec(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
bool same_vec(const ImVec4& a, const ImVec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

template <class T>
bool same_bytes(const std::vector<T>& kept, const ImVector<T>& now) {
  return kept.size() == static_cast<std::size_t>(now.Size) &&
         (kept.empty() || std::memcmp(kept.data(), now.Data, kept.size() * sizeof(T)) == 0);
}

bool touches(const PixelRect& a, const PixelRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

PixelRect join(const PixelRect& a, const PixelRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void grow(ImVec4& box, const ImVec2& p) {
  box.x = std::min(box.x, p.x);
  box.y = std::min(box.y, p.y);
  box.z = std::max(box.z, p.x);
  box.w = std::max(box.w, p.y);
}

}  // namespace

// The resolved triangles of one command: three vertices each.
struct FrameDamage::Triangles {
  const ImDrawVert* vertices;
  const ImDrawIdx* indices;
  unsigned int count;

  const ImDrawVert& at(unsigned int triangle, int corner) const {
    return vertices[indices[triangle * 3 + static_cast<unsigned int>(corner)]];
  }
  bool same(unsigned int t, const Triangles& other, unsigned int u) const {
    for (int k = 0; k < 3; ++k) {
      if (std::memcmp(&at(t, k), &other.at(u, k), sizeof(ImDrawVert)) != 0) return false;
    }
    return true;
  }
  void bound(unsigned int first, unsigned int end, ImVec4& box) const {
    for (unsigned int t = first; t < end; ++t) {
      for (int k = 0; k < 3; ++k) grow(box, at(t, k).pos);
    }
  }
};

const FrameDamage::Plan& FrameDamage::next(const ImDrawData& draw, int fb_width, int fb_height,
                                           bool full) {
  plan_.rects.clear();
  plan_.kind = FrameDamage::Kind::Full;
  bool whole = full || !same_setup(draw, fb_width, fb_height);
  for (int i = 0; !whole && i < draw.CmdListsCount; ++i) {
    for (const ImDrawCmd& cmd : draw.CmdLists[i]->CmdBuffer) {
      // What a callback draws is not in the draw data.
      if (cmd.UserCallback != nullptr) whole = true;
    }
  }
  if (!whole) {
    for (int i = 0; i < draw.CmdListsCount; ++i) compare_list(lists_[i], *draw.CmdLists[i]);
    // However much of the window changed, what did not is not drawn again:
    // the renderer's cost follows the pixels it shades.
    plan_.kind = plan_.rects.empty() ? Kind::Unchanged : Kind::Region;
  }
  if (plan_.kind != Kind::Unchanged) keep(draw, fb_width, fb_height);
  return plan_;
}

bool FrameDamage::same_setup(const ImDrawData& draw, int fb_width, int fb_height) const {
  return kept_ && fb_width == fb_width_ && fb_height == fb_height_ &&
         same_vec(draw.DisplayPos, display_pos_) && same_vec(draw.DisplaySize, display_size_) &&
         same_vec(draw.FramebufferScale, fb_scale_) &&
         static_cast<std::size_t>(draw.CmdListsCount) == lists_.size();
}

void FrameDamage::compare_list(const List& old, const ImDrawList& now) {
  bool same_commands = old.commands.size() == static_cast<std::size_t>(now.CmdBuffer.Size);
  for (std::size_t c = 0; same_commands && c < old.commands.size(); ++c) {
    const ImDrawCmd& cmd = now.CmdBuffer[static_cast<int>(c)];
    same_commands =
        same_vec(old.commands[c].clip, cmd.ClipRect) && old.commands[c].texture == cmd.TextureId;
  }
  if (!same_commands) {
    damage_commands(old, now);
    return;
  }
  if (same_bytes(old.vertices, now.VtxBuffer) && same_bytes(old.indices, now.IdxBuffer)) {
    bool same_ranges = true;
    for (std::size_t c = 0; same_ranges && c < old.commands.size(); ++c) {
      const ImDrawCmd& cmd = now.CmdBuffer[static_cast<int>(c)];
      const Command& was = old.commands[c];
      same_ranges = was.vtx_offset == cmd.VtxOffset && was.idx_offset == cmd.IdxOffset &&
                    was.elem_count == cmd.ElemCount;
    }
    if (same_ranges) return;
  }
  for (std::size_t c = 0; c < old.commands.size(); ++c)
    damage_triangles(old, old.commands[c], now, now.CmdBuffer[static_cast<int>(c)]);
}

void FrameDamage::damage_commands(const List& old, const ImDrawList& now) {
  for (const Command& cmd : old.commands) add_damage(cmd.clip, cmd.clip);
  for (const ImDrawCmd& cmd : now.CmdBuffer) add_damage(cmd.ClipRect, cmd.ClipRect);
}

void FrameDamage::damage_triangles(const List& old, const Command& old_cmd, const ImDrawList& now,
                                   const ImDrawCmd& now_cmd) {
  const Triangles before{old.vertices.data() + old_cmd.vtx_offset,
                         old.indices.data() + old_cmd.idx_offset, old_cmd.elem_count / 3};
  const Triangles after{now.VtxBuffer.Data + now_cmd.VtxOffset,
                        now.IdxBuffer.Data + now_cmd.IdxOffset, now_cmd.ElemCount / 3};
  const unsigned int shorter = std::min(before.count, after.count);
  unsigned int head = 0;
  while (head < shorter && before.same(head, after, head)) ++head;
  unsigned int tail = 0;
  while (tail < shorter - head &&
         before.same(before.count - 1 - tail, after, after.count - 1 - tail))
    ++tail;
  if (head + tail == before.count && before.count == after.count) return;
  if (before.count == after.count) {
    // Triangle for triangle: each run of changed ones is a region of its
    // own (rows far apart stay apart).
    for (unsigned int t = head; t < before.count - tail;) {
      if (before.same(t, after, t)) {
        ++t;
        continue;
      }
      const unsigned int first = t;
      while (t < before.count - tail && !before.same(t, after, t)) ++t;
      damage_span(before, after, first, t, first, t, now_cmd.ClipRect);
    }
    return;
  }
  damage_span(before, after, head, before.count - tail, head, after.count - tail, now_cmd.ClipRect);
}

void FrameDamage::damage_span(const Triangles& before, const Triangles& after,
                              unsigned int before_first, unsigned int before_end,
                              unsigned int after_first, unsigned int after_end,
                              const ImVec4& clip) {
  ImVec4 box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  before.bound(before_first, before_end, box);
  after.bound(after_first, after_end, box);
  add_damage(box, clip);
}

void FrameDamage::add_damage(ImVec4 box, const ImVec4& clip) {
  box.x = std::max(box.x, clip.x);
  box.y = std::max(box.y, clip.y);
  box.z = std::min(box.z, clip.z);
  box.w = std::min(box.w, clip.w);
  if (box.z <= box.x || box.w <= box.y) return;
  // A pixel is covered when its centre is; one more on every side keeps
  // the rounding of both frames inside.
  auto px = [&](float v, float origin, float scale) { return (v - origin) * scale; };
  PixelRect r{
      static_cast<int>(std::floor(px(box.x, display_pos_.x, fb_scale_.x))) - 1,
      static_cast<int>(std::floor(px(box.y, display_pos_.y, fb_scale_.y))) - 1,
      static_cast<int>(std::ceil(px(box.z, display_pos_.x, fb_scale_.x))) + 1,
      static_cast<int>(std::ceil(px(box.w, display_pos_.y, fb_scale_.y))) + 1,
  };
  r.x0 = std::max(r.x0, 0);
  r.y0 = std::max(r.y0, 0);
  r.x1 = std::min(r.x1, fb_width_);
  r.y1 = std::min(r.y1, fb_height_);
  if (r.empty()) return;
  // Join whatever it meets, again until nothing more is met.
  std::vector<PixelRect>& rects = plan_.rects;
  for (std::size_t i = 0; i < rects.size();) {
    if (touches(rects[i], r)) {
      r = join(rects[i], r);
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;
    } else {
      ++i;
    }
  }
  rects.push_back(r);
  if (rects.size() > kMaxRects) {
    PixelRect all = rects.front();
    for (const PixelRect& each : rects) all = join(all, each);
    rects.assign(1, all);
  }
}

void FrameDamage::keep(const ImDrawData& draw, int fb_width, int fb_height) {
  kept_ = true;
  fb_width_ = fb_width;
  fb_height_ = fb_height;
  display_pos_ = draw.DisplayPos;
  display_size_ = draw.DisplaySize;
  fb_scale_ = draw.FramebufferScale;
  lists_.resize(static_cast<std::size_t>(draw.CmdListsCount));
  for (int i = 0; i < draw.CmdListsCount; ++i) {
    const ImDrawList& now = *draw.CmdLists[i];
    List& kept = lists_[static_cast<std::size_t>(i)];
    kept.vertices.assign(now.VtxBuffer.begin(), now.VtxBuffer.end());
    kept.indices.assign(now.IdxBuffer.begin(), now.IdxBuffer.end());
    kept.commands.resize(static_cast<std::size_t>(now.CmdBuffer.Size));
    for (int c = 0; c < now.CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = now.CmdBuffer[c];
      kept.commands[static_cast<std::size_t>(c)] = {cmd.ClipRect, cmd.TextureId, cmd.VtxOffset,
                                                    cmd.IdxOffset, cmd.ElemCount};
    }
  }
}

}  // namespace morv_native::ui
