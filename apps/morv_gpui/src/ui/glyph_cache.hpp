// The terminal's own glyph cache: FreeType rasterises each code point the
// first time a screen shows it, from any plane, into a `GlyphAtlas` of
// ours. Fallback faces are tried in order, then the colour emoji face,
// whose bitmaps are scaled to two cells, then the last resort faces (for
// what the others lack, such as Braille, while an emoji that such a face
// also has stays coloured); italic text is drawn from italic faces at the
// same size and on the same baseline. A cluster of several code points
// that the colour face draws as one picture (a joined emoji, a flag) is
// shaped into that glyph once and kept. Nothing is rasterised before it is
// asked for, so start-up costs only the faces' opening.
//
// UI thread only. A glyph handed out stays valid until `make_room`, which the
// painter calls before it writes any vertex: a glyph that found the atlas
// full draws nothing in that paint and leaves `make_room` to make room (the
// atlas grows, or, at its largest, starts again empty).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/glyph_atlas.hpp"
#include "ui/sized_glyph.hpp"

struct FT_FaceRec_;  // FreeType's face, kept out of this header

namespace morv_native::ui {

class ClusterShaper;

// Upright text, or italic: from the italic faces where they have the
// character, else upright (a script without an italic face stays upright).
enum class Slant : std::uint8_t { Upright, Italic };

struct GlyphCacheOptions {
  std::vector<std::filesystem::path> faces;         // outline faces, in fallback order
  std::vector<std::filesystem::path> italic_faces;  // tried first for italic text
  std::optional<std::filesystem::path> emoji;       // a colour bitmap face
  std::vector<std::filesystem::path> last_faces;    // outline faces tried after it
  float points = 12.0f;                             // an em, as the views size fonts
  float scale = 1.0f;                               // pixels per point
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
  const AsciiGlyphs& ascii(Slant slant = Slant::Upright) {
    const auto& table = ascii_[static_cast<std::size_t>(slant)];
    return table ? *table : make_ascii(slant);
  }
  // Whether the table of `slant` is made (a paint asked for it).
  bool has_ascii(Slant slant) const { return ascii_[static_cast<std::size_t>(slant)] != nullptr; }
  // The glyph of `c` from the first face that has it, else the replacement
  // character's; zero-width format characters (joiners, variation
  // selectors) draw nothing.
  const SizedGlyph& glyph(std::uint32_t c, Slant slant = Slant::Upright) {
    if (c < 128) return ascii(slant).glyphs[c];
    const std::uint32_t key = slant == Slant::Italic ? c | kItalicKey : c;
    if (const auto it = others_.find(key); it != others_.end()) return it->second;
    return add(c, false, slant);
  }
  // `c` as an emoji: from the colour face when it has it.
  const SizedGlyph& emoji(std::uint32_t c) {
    if (const auto it = others_.find(c | kEmojiKey); it != others_.end()) return it->second;
    return add(c, true, Slant::Upright);
  }
  // The one glyph the colour face has for the whole cluster `text` (UTF-8,
  // a character and what joins or modifies it), scaled as an emoji; null
  // when it has none, and the cluster is drawn by its members.
  const SizedGlyph* cluster(std::string_view text) {
    if (const auto it = clusters_.find(text); it != clusters_.end())
      return it->second ? &*it->second : nullptr;
    return add_cluster(text);
  }

  // `c`, a box-drawing character or block element (`drawn_to_cell`), drawn
  // to fill a cell of `width` x `height` pixels exactly: its quad runs from
  // the pen (the cell's top-left corner, on a whole pixel) to the cell's
  // far corner, so that neighbours meet without a gap or an overlap. Cells
  // are less than 65 536 pixels across and down.
  const SizedGlyph& cell_glyph(std::uint32_t c, int width, int height) {
    const std::uint64_t key = c | static_cast<std::uint64_t>(width & 0xFFFF) << 32 |
                              static_cast<std::uint64_t>(height & 0xFFFF) << 48;
    if (const auto it = cell_glyphs_.find(key); it != cell_glyphs_.end()) return it->second;
    return add_cell_glyph(key, c, width, height);
  }

  // Makes the room the last paint lacked, and forgets the clusters beyond
  // `kMaxClusters`. Invalidates every glyph handed out.
  void make_room();

  // Clusters kept at most from one `make_room` to the next: a screen shows a
  // few, but a program printing endless distinct ones must not fill memory
  // with them (their glyphs' pixels then lie unused until the atlas starts
  // again).
  static constexpr std::size_t kMaxClusters = 4096;
  std::size_t clusters_kept() const { return clusters_.size(); }

  GlyphAtlas& atlas() { return atlas_; }
  const GlyphAtlas& atlas() const { return atlas_; }
  float scale() const { return options_.scale; }

 private:
  struct Faces;
  // Above every code point: which glyph of a code point a key names.
  static constexpr std::uint32_t kEmojiKey = 0x80000000u;
  static constexpr std::uint32_t kItalicKey = 0x40000000u;
  enum class Room { Enough, Grow, Restart };

  // Texts as keys, looked up by any view of them.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  const AsciiGlyphs& make_ascii(Slant slant);
  const SizedGlyph& add(std::uint32_t c, bool emoji, Slant slant);
  const SizedGlyph* add_cluster(std::string_view text);
  const SizedGlyph& add_cell_glyph(std::uint64_t key, std::uint32_t c, int width, int height);
  // Whether `g` has its pixels: false when the atlas had no room.
  bool make(std::uint32_t c, bool emoji, Slant slant, SizedGlyph& g);
  bool rasterise_outline(FT_FaceRec_* face, std::uint32_t index, SizedGlyph& g);
  bool rasterise_colour(std::uint32_t index, SizedGlyph& g);
  SizedGlyph placed(GlyphAtlas::Place at, int w, int h, float left, float top, float advance,
                    bool coloured) const;
  // Room for a `w` x `h` bitmap; none when the atlas is full, `g` then
  // keeping only its advance (pixels) until the next `make_room`.
  std::optional<GlyphAtlas::Place> reserve(int w, int h, float advance, SizedGlyph& g);

  GlyphCacheOptions options_;
  std::unique_ptr<Faces> faces_;
  GlyphAtlas atlas_;
  // By slant. A table some of whose glyphs found no room is made again
  // once `make_room` has made it.
  std::array<std::unique_ptr<AsciiGlyphs>, 2> ascii_;
  std::array<bool, 2> ascii_short_{};
  std::unordered_map<std::uint32_t, SizedGlyph> others_;
  // Drawn to fill a cell, by code point and the cell's pixels across and
  // down (a cell a fraction of a pixel wide is one of two widths).
  std::unordered_map<std::uint64_t, SizedGlyph> cell_glyphs_;
  // Each cluster shaped, with its glyph or none, and the shaper, made for
  // the first.
  std::unordered_map<std::string, std::optional<SizedGlyph>, TextHash, std::equal_to<>> clusters_;
  std::unique_ptr<ClusterShaper> shaper_;
  SizedGlyph dropped_;  // what a glyph without room draws: nothing
  Room room_ = Room::Enough;
};

}  // namespace morv_native::ui
