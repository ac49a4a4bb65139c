// Font families for ImGui, which has none of its own: one ImGui font per
// family and size, each with merged fallbacks (CJK) and glyph ranges that
// cover what agents print. Sizes are points measured as an em (ImGui's own
// size is ascent minus descent), rasterised at the window's content scale so
// text stays sharp on a high-density display. Load and build the atlas once,
// before the atlas texture is made; on any one thread, before the toolkit's
// context exists or on the UI thread.
//
// ImGui 1.86 keeps characters in 16 bits: code points above U+FFFF (most
// emoji) cannot be drawn through these fonts. The terminal draws its cells
// through a glyph cache of its own instead, which takes every plane and
// rasterises on first use; its ImGui font only measures the cells.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/font_file.hpp"
#include "ui/glyph_cache.hpp"
#include "ui/toolkit_deps.hpp"

namespace morv_native::ui {

enum class Family { Proportional, Monospace, Terminal };

// One face of a family: a name and the file it comes from.
struct FontFace {
  std::string name;
  std::filesystem::path file;
  bool cjk = false;  // a fallback for CJK text, merged into a face before it
};

// The terminal family "morv-terminal": "morv-monaco" and "morv-cjk" when
// their system files can be read, then the monospace family's faces.
std::vector<FontFace> terminal_family(const FontProbe& probe);
// The faces the terminal's italic text is drawn from: DejaVu Sans Mono
// Oblique, the slanted face of the monospace family, when it can be read.
// Characters it lacks are drawn upright.
std::vector<std::filesystem::path> terminal_italic_faces(const FontProbe& probe);
// The colour emoji face the terminal's glyphs fall back to.
std::optional<std::filesystem::path> emoji_face(const FontProbe& probe);
// The faces the terminal's glyphs fall back to after the emoji face: DejaVu
// Sans, whose Braille agents draw their pictures and spinners with, and
// whose Hebrew and Arabic the monospace faces lack.
std::vector<std::filesystem::path> terminal_last_faces(const FontProbe& probe);
// The monospace family: DejaVu Sans Mono and the CJK fallback.
std::vector<FontFace> monospace_family(const FontProbe& probe);
std::vector<FontFace> proportional_family(const FontProbe& probe);

class Fonts {
 public:
  // The terminal's glyphs are drawn at this size (points).
  static constexpr float kTerminalPoints = 12.0f;

  Fonts();
  Fonts(Fonts&&) noexcept;
  Fonts& operator=(Fonts&&) noexcept;
  ~Fonts();

  // Adds every family at the sizes the views use to `atlas`, with the
  // glyphs the first frame needs; the rest (the symbols, the CJK
  // fallbacks), whose many glyphs would delay the first frame, are deferred.
  // The faces are those of the files `deps.font_readable` can read.
  static Fonts load(ImFontAtlas& atlas, float content_scale, const ToolkitDeps& deps);
  // Starts rasterising the deferred glyphs on a thread of their own (from
  // the starter `load` was given), which calls `on_ready` (from that
  // thread) when they can be joined.
  void start_deferred(std::function<void()> on_ready);
  // Joins the deferred glyphs to their fonts, in the built atlas whose
  // pixels and custom rectangles are still held: true when they were joined
  // now, and the atlas's texture must take its pixels again (it grows
  // taller; every glyph that was in it keeps its texels, and draws the same
  // pixels). The fonts stay the same objects.
  // Without `wait`, false while they are still being rasterised. Between
  // frames only.
  bool join_deferred(ImFontAtlas& atlas, bool wait = false);
  // Whether started glyphs are still to be joined.
  bool has_deferred() const;
  // Lets go of what the atlas was built from, once nothing is to join it:
  // ImGui's records of the faces and the files they were read from.
  void release_sources(ImFontAtlas& atlas);

  // The loaded font of the family whose size is nearest to `points`;
  // ImGui's default font when the family has none.
  ImFont* get(Family family, float points) const;
  const std::vector<FontFace>& terminal_faces() const { return terminal_faces_; }
  float content_scale() const { return scale_; }
  // The terminal family's glyphs at the terminal's size, rasterised on first
  // use. UI thread only.
  GlyphCache& terminal_glyphs() const { return *terminal_glyphs_; }

 private:
  struct DeferredGlyphs;
  ImFont* add_family(ImFontAtlas& atlas, const std::vector<FontFace>& faces, Family family,
                     float points);

  float scale_ = 1.0f;
  std::shared_ptr<morv_core::ThreadStarter> threads_;
  std::unique_ptr<DeferredGlyphs> deferred_;
  std::map<std::pair<Family, float>, ImFont*> fonts_;
  // The files the atlas reads its faces from, until `release_sources`.
  std::map<std::filesystem::path, FontFile> font_files_;
  std::vector<FontFace> terminal_faces_;
  std::unique_ptr<GlyphCache> terminal_glyphs_ = std::make_unique<GlyphCache>(GlyphCacheOptions{});
};

}  // namespace morv_native::ui
