// The terminal's own glyph cache: FreeType rasterises each code point the
// first time a screen shows it, from any plane, into a `GlyphAtlas` of
// ours. Fallback faces are tried in order, then the colour emoji face,
// whose bitmaps are scaled to two cells. Nothing is rasterised before it is
// asked for, so start-up costs only the faces' opening.
//
// UI thread only. A glyph handed out stays valid until `settle`, which the
// painter calls before it writes any vertex: a glyph that found the atlas
// full draws nothing in that paint and asks `settle` to make room (the
// atlas grows, or, at its largest, starts again empty).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/glyph_atlas.hpp"
#include "ui/sized_glyph.hpp"

namespace morv_native::ui {

struct GlyphCacheOptions {
  std::vector<std::filesystem::path> faces;    // outline faces, in fallback order
  std::optional<std::filesystem::path> emoji;  // a colour bitmap face, tried last
  float points = 12.0f;                        // an em, as the views size fonts
  float scale = 1.0f;                          // pixels per point
  int atlas_width = 1024;
  int atlas_height = 256;
  int atlas_max_height = 4096;
};

class GlyphCache {
 public:
  explicit GlyphCache(GlyphCacheOptions options);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Code points 0 to 127 in one flat table; control characters draw
  // nothing.
  const AsciiGlyphs& ascii();
  // The glyph of `c` from the first face that has it, else the replacement
  // character's; zero-width format characters (joiners, variation
  // selectors) draw nothing.
  const SizedGlyph& glyph(std::uint32_t c) {
    if (c < 128) return ascii().glyphs[c];
    if (const auto it = others_.find(c); it != others_.end()) return it->second;
    return add(c, false);
  }
  // `c` as an emoji: from the colour face when it has it.
  const SizedGlyph& emoji(std::uint32_t c) {
    if (const auto it = others_.find(c | kEmojiKey); it != others_.end()) return it->second;
    return add(c, true);
  }

  // Makes the room the last paint lacked. Invalidates every glyph handed out.
  void settle();

  GlyphAtlas& atlas() { return atlas_; }
  const GlyphAtlas& atlas() const { return atlas_; }
  float scale() const { return options_.scale; }

 private:
  struct Faces;
  static constexpr std::uint32_t kEmojiKey = 0x80000000u;
  enum class Room { Enough, Grow, Restart };

  const SizedGlyph& add(std::uint32_t c, bool emoji);
  // Whether `g` has its pixels: false when the atlas had no room.
  bool make(std::uint32_t c, bool emoji, SizedGlyph& g);
  bool rasterise_outline(std::size_t face, std::uint32_t index, SizedGlyph& g);
  bool rasterise_colour(std::uint32_t index, SizedGlyph& g);
  SizedGlyph placed(GlyphAtlas::Place at, int w, int h, float left, float top, float advance,
                    bool coloured) const;
  // Room for a `w` x `h` bitmap; none when the atlas is full, `g` then
  // keeping only its advance (pixels) and the next `settle` making room.
  std::optional<GlyphAtlas::Place> reserve(int w, int h, float advance, SizedGlyph& g);

  GlyphCacheOptions options_;
  std::unique_ptr<Faces> faces_;
  GlyphAtlas atlas_;
  std::unique_ptr<AsciiGlyphs> ascii_;
  std::unordered_map<std::uint32_t, SizedGlyph> others_;
  SizedGlyph dropped_;  // what a glyph without room draws: nothing
  Room room_ = Room::Enough;
};

}  // namespace morv_native::ui
