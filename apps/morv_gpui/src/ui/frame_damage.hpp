// Which part of the window a frame must draw: compares a frame's draw data
// with the last frame that was presented, so that a frame equal to it is
// neither rendered nor swapped, and a frame that differs only in a few
// places (an echoed character, the cursor's blink) redraws just those.
//
// Draw lists are compared command by command. A command whose clip rect or
// texture changed, or a list whose commands changed, damages the clip rects
// of everything that list drew, before and after. Within a command whose
// setup is the same, its triangles (vertices resolved through the indices)
// are compared from the front and from the back: only the triangles between
// the longest equal head and tail can look different, so the damage is
// their bounding box, in both frames, within the clip rect. Everything else
// is drawn from the same triangles in the same order, so its pixels are the
// same.
//
// No GL here: the renderer asks for a plan and draws what it says. The kept
// copy reuses its storage, so a steady window allocates nothing.
#pragma once

#include <imgui.h>

#include <vector>

namespace morv_native::ui {

// A rectangle of framebuffer pixels, origin top-left, [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool operator==(const PixelRect&) const = default;
};

class FrameDamage {
 public:
  enum class Kind {
    Unchanged,  // nothing to render or present
    Region,     // render `rects` of the kept frame, then present it
    Full,       // render the whole frame
  };
  struct Plan {
    Kind kind = Kind::Full;
    std::vector<PixelRect> rects;  // Region only: disjoint, within the framebuffer
  };

  // At most this many separate rectangles; more are joined into their
  // bounding box.
  static constexpr std::size_t kMaxRects = 4;

  // Compares `draw` (rendered for a framebuffer of `fb_width` x `fb_height`)
  // with the frame kept last and keeps `draw` in its place. `full` forces a
  // whole redraw: after an expose, a texture's pixels changed, a new
  // drawing surface.
  const Plan& next(const ImDrawData& draw, int fb_width, int fb_height, bool full);

  // Forgets the kept frame: the next one is drawn whole.
  void forget() { kept_ = false; }

 private:
  struct Command {
    ImVec4 clip;
    ImTextureID texture;
    unsigned int vtx_offset, idx_offset, elem_count;
  };
  struct Triangles;
  struct List {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<Command> commands;
  };

  bool same_setup(const ImDrawData& draw, int fb_width, int fb_height) const;
  void compare_list(const List& old, const ImDrawList& now);
  void damage_commands(const List& old, const ImDrawList& now);
  void damage_triangles(const List& old, const Command& old_cmd, const ImDrawList& now,
                        const ImDrawCmd& now_cmd);
  void damage_span(const Triangles& before, const Triangles& after, unsigned int before_first,
                   unsigned int before_end, unsigned int after_first, unsigned int after_end,
                   const ImVec4& clip);
  // Adds a rectangle of display coordinates, clipped to `clip`.
  void add_damage(ImVec4 box, const ImVec4& clip);
  void keep(const ImDrawData& draw, int fb_width, int fb_height);

  Plan plan_;
  bool kept_ = false;
  std::vector<List> lists_;
  ImVec2 display_pos_, display_size_, fb_scale_;
  int fb_width_ = 0, fb_height_ = 0;
};

}  // namespace morv_native::ui
