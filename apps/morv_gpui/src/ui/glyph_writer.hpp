// Glyph quads written straight into a draw list, the way ImGui's own text
// drawing writes them, for text whose caller places every glyph itself (a
// grid of cells needs no text measuring). Room is reserved for a run of
// glyphs and what the run did not use is handed back.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace morv_native::ui {

// One glyph of a font at one drawing size: its quad relative to the pen
// (the top-left corner of its line), its texture corners and its advance.
struct SizedGlyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float advance = 0;
  bool visible = false;
  bool coloured = false;  // drawn untinted
};

class GlyphWriter {
 public:
  // Draws `font` at `size` points into `list`, whose current texture must be
  // the font's atlas (as for ImDrawList::AddText).
  GlyphWriter(ImDrawList* list, const ImFont* font, float size);
  GlyphWriter(const GlyphWriter&) = delete;
  GlyphWriter& operator=(const GlyphWriter&) = delete;

  // The glyph of code point `c`, or the font's fallback glyph. Code points
  // past ImGui's 16-bit characters get the replacement glyph.
  const SizedGlyph& glyph(std::uint32_t c) {
    return c < ascii_.size() ? ascii_[c] : other_glyph(c);
  }
  // The code point at the start of `text` (UTF-8, not empty) and its
  // length in bytes.
  static std::size_t decode(std::string_view text, std::uint32_t& c) {
    const auto first = static_cast<unsigned char>(text.front());
    if (first >= 0x80) return decode_multibyte(text, c);
    c = first;
    return 1;
  }

  // Glyphs written into room reserved for them: the write position is
  // held here, by value, so that a loop over many glyphs keeps it at hand.
  class Run {
   public:
    // Draws `g` with its pen at (x, y), unless it has no pixels or lies
    // wholly left or right of the clip rectangle (the draw command clips
    // the rest, as with ImGui's text). At most as many glyphs as the run
    // was begun for.
    void write(const SizedGlyph& g, float x, float y, ImU32 colour) {
      if (!g.visible) return;
      const float x1 = x + g.x0, x2 = x + g.x1;
      if (x1 > clip_max_x_ || x2 < clip_min_x_) return;
      IM_ASSERT(room_ > 0);
      const float y1 = y + g.y0, y2 = y + g.y1;
      if (g.coloured) colour |= ~IM_COL32_A_MASK;
      ImDrawVert* v = vtx_;
      ImDrawIdx* i = idx_;
      const auto base = static_cast<ImDrawIdx>(next_index_);
      i[0] = base;
      i[1] = static_cast<ImDrawIdx>(base + 1);
      i[2] = static_cast<ImDrawIdx>(base + 2);
      i[3] = base;
      i[4] = static_cast<ImDrawIdx>(base + 2);
      i[5] = static_cast<ImDrawIdx>(base + 3);
      v[0] = {{x1, y1}, {g.u0, g.v0}, colour};
      v[1] = {{x2, y1}, {g.u1, g.v0}, colour};
      v[2] = {{x2, y2}, {g.u1, g.v1}, colour};
      v[3] = {{x1, y2}, {g.u0, g.v1}, colour};
      vtx_ = v + 4;
      idx_ = i + 6;
      next_index_ += 4;
      --room_;
    }

   private:
    friend class GlyphWriter;
    ImDrawVert* vtx_ = nullptr;
    ImDrawIdx* idx_ = nullptr;
    unsigned int next_index_ = 0;
    int room_ = 0;
    float clip_min_x_ = 0;
    float clip_max_x_ = 0;
  };

  // Reserves room for `quads` glyphs in the draw list; `end` hands back
  // what the run did not use. One run at a time.
  Run begin(int quads);
  void end(const Run& run);

 private:
  static constexpr std::size_t kOtherSlots = 64;

  SizedGlyph sized(std::uint32_t c) const;
  const SizedGlyph& other_glyph(std::uint32_t c);
  static std::size_t decode_multibyte(std::string_view text, std::uint32_t& c);

  ImDrawList* list_;
  const ImFont* font_;
  float scale_;
  std::array<SizedGlyph, 128> ascii_;
  // Other code points, one slot each by their low bits: a screen mostly
  // repeats a few of them (box drawing, bullets).
  std::array<std::uint32_t, kOtherSlots> other_keys_;
  std::array<SizedGlyph, kOtherSlots> other_;
};

}  // namespace morv_native::ui
