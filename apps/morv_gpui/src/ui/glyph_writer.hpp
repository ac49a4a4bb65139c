// Glyph quads written straight into a draw list, the way ImGui's own text
// drawing writes them, for text whose caller places every glyph itself (a
// grid of cells needs no text measuring). Room is reserved for a run of
// glyphs and what the run did not use is handed back.
#pragma once

#include <imgui.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ui/glyph_cache.hpp"
#include "ui/sized_glyph.hpp"

namespace morv_native::ui {

// Vertices and indices are written as the bytes of ImGui's default layout.
static_assert(sizeof(ImDrawIdx) == 2 && std::endian::native == std::endian::little);
static_assert(sizeof(ImDrawVert) == 20 && offsetof(ImDrawVert, pos) == 0 &&
              offsetof(ImDrawVert, uv) == 8 && offsetof(ImDrawVert, col) == 16);

class GlyphWriter {
 public:
  // Draws the glyphs of `glyphs` into `list`, whose current texture must be
  // the cache's atlas.
  GlyphWriter(ImDrawList* list, GlyphCache& glyphs);
  GlyphWriter(const GlyphWriter&) = delete;
  GlyphWriter& operator=(const GlyphWriter&) = delete;

  const AsciiGlyphs& ascii() const { return ascii_; }
  const AsciiGlyphs& ascii(Slant slant) {
    return slant == Slant::Upright ? ascii_ : glyphs_.ascii(slant);
  }
  // The glyph of code point `c` (see `GlyphCache::glyph`).
  const SizedGlyph& glyph(std::uint32_t c, Slant slant = Slant::Upright) {
    if (slant == Slant::Upright && c < ascii_.glyphs.size()) return ascii_.glyphs[c];
    return glyphs_.glyph(c, slant);
  }
  const SizedGlyph& emoji(std::uint32_t c) { return glyphs_.emoji(c); }
  // `c` drawn to fill a cell of `width` x `height` pixels (see
  // `GlyphCache::cell_glyph`).
  const SizedGlyph& cell_glyph(std::uint32_t c, int width, int height) {
    return glyphs_.cell_glyph(c, width, height);
  }
  const SizedGlyph* cluster(std::string_view text) { return glyphs_.cluster(text); }
  // The code point at the start of `text` (UTF-8, not empty) and its
  // length in bytes.
  static std::size_t decode(std::string_view text, std::uint32_t& c) {
    const auto first = static_cast<unsigned char>(text.front());
    if (first >= 0x80) return decode_multibyte(text, c);
    c = first;
    return 1;
  }

  // Glyphs written into room reserved for them: the write position is
  // held here, by value, so that a loop over many glyphs keeps it at hand
  // (in registers, when the loop works on a copy whose address nothing
  // takes).
  class Run {
   public:
    // Draws `g` with its pen at (x, y), unless it has no pixels or lies
    // wholly left or right of the clip rectangle (the draw command clips
    // the rest, as with ImGui's text). At most `room()` glyphs.
    template <bool kClip = true>
    void write(const SizedGlyph& g, float x, float y, ImU32 colour) {
      if (!g.visible) return;
      if constexpr (kClip) {
        if (x + g.x0() > clip_max_x_ || x + g.x1() < clip_min_x_) return;
      }
      IM_ASSERT(vtx_ + 4 <= vtx_end_);
      if (g.coloured) colour |= ~IM_COL32_A_MASK;
      // Everything is read before the first write: the bytes written could
      // be anything to the compiler.
      const Float4 pen = {x, y, 0.0f, 0.0f};
      const std::array<Float4, 4> corners = {g.corners[0] + pen, g.corners[1] + pen,
                                             g.corners[2] + pen, g.corners[3] + pen};
      const std::uint64_t first = first_indices_;
      const std::uint32_t last = last_indices_;
      auto* v = reinterpret_cast<unsigned char*>(vtx_);
      auto* i = reinterpret_cast<unsigned char*>(idx_);
      vtx_ += 4;
      idx_ += 6;
      first_indices_ = first + kNextQuad;
      last_indices_ = last + static_cast<std::uint32_t>(kNextQuad);
      for (std::size_t k = 0; k < 4; ++k, v += sizeof(ImDrawVert)) {
        std::memcpy(v + offsetof(ImDrawVert, pos), &corners[k], sizeof(Float4));
        std::memcpy(v + offsetof(ImDrawVert, col), &colour, sizeof colour);
      }
      std::memcpy(i, &first, sizeof first);
      std::memcpy(i + sizeof first, &last, sizeof last);
    }

    // How many more glyphs the run has room for.
    int room() const { return static_cast<int>(vtx_end_ - vtx_) / 4; }

   private:
    friend class GlyphWriter;
    // A quad's indices {base, base+1, base+2} and {base, base+2, base+3}
    // as 16-bit lanes of one 8-byte and one 4-byte word, which step on by
    // four vertices a quad. (A reservation never takes an index past 16
    // bits, so no lane carries into the next.)
    static constexpr std::uint64_t kNextQuad = 0x0004000400040004ull;

    ImDrawVert* vtx_ = nullptr;
    ImDrawVert* vtx_begin_ = nullptr;
    ImDrawVert* vtx_end_ = nullptr;  // the end of the room reserved
    ImDrawIdx* idx_ = nullptr;
    std::uint32_t begin_index_ = 0;  // the index of `vtx_begin_`
    std::uint64_t first_indices_ = 0;
    std::uint32_t last_indices_ = 0;
    float clip_min_x_ = 0;
    float clip_max_x_ = 0;
  };

  // Reserves room for `quads` glyphs in the draw list; `end` hands back
  // what the run did not use. One run at a time.
  Run begin(int quads);
  void end(Run run);
  // `run` with room for `quads` more glyphs, going on where it was.
  Run grow(Run run, int quads) {
    end(run);
    return begin(quads);
  }

 private:
  static std::size_t decode_multibyte(std::string_view text, std::uint32_t& c);

  ImDrawList* list_;
  GlyphCache& glyphs_;
  const AsciiGlyphs& ascii_;
};

}  // namespace morv_native::ui
