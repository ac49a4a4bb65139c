// Glyphs rasterised away from the UI thread and joined to a built ImGui
// atlas later, as if they had been in its fonts when it was built. The UI
// fonts' symbols and the CJK faces of the names the user gives are many
// thousands of glyphs: rasterised with the atlas they would hold back the
// window's first frame.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace morv_native::ui {

// One face at one size, over ImGui-style zero-terminated code point ranges
// (which must outlive the rasterisation).
struct StripRequest {
  std::filesystem::path face;
  float size_pixels = 0.0f;  // ImGui's size: ascent minus descent
  const ImWchar* ranges = nullptr;
  int oversample_h = 1;  // horizontal oversampling, as ImGui's own
};

// A glyph in the strip: its rectangle there and its quad relative to the
// pen on the baseline, as ImGui's own builder places them.
struct StripGlyph {
  ImWchar codepoint = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  float advance = 0.0f;
};

// The glyphs of some requests, packed into a strip `width` pixels wide and
// as tall as they need, then rasterised into it; requests for the same
// glyphs (face, size, ranges and oversampling) share them. The strip is
// laid out before the atlas is built, which is then made tall enough for
// the strip to join it grown by a power of two (`merge_strip`). Touches
// nothing of ImGui's, so it may be made on any thread.
class GlyphStrip {
 public:
  // Reads each request's face and packs the glyphs of every code point of
  // its ranges that the face has.
  GlyphStrip(const std::vector<StripRequest>& requests, int width);
  ~GlyphStrip();
  GlyphStrip(const GlyphStrip&) = delete;
  GlyphStrip& operator=(const GlyphStrip&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Rasterises the packed glyphs, once.
  void rasterise();
  // Once rasterised: one-channel pixels, `width` a row, and request i's
  // glyphs (none when its face could not be read).
  const std::vector<unsigned char>& pixels() const { return pixels_; }
  const std::vector<StripGlyph>& glyphs(std::size_t request) const;

 private:
  struct Packed;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<Packed> packed_;
  std::vector<unsigned char> pixels_;
  std::vector<std::vector<StripGlyph>> glyphs_;
};

// The height an atlas must have for a strip of `strip_height` rows to join
// it grown `growth`-fold: the strip below the atlas's rows, and a last row
// left empty, as ImGui leaves one.
int strip_fitting_rows(int strip_height, int growth);

// Makes the built `atlas` (its pixels still held) `growth` times as tall, a
// power of two, writes the rasterised strip below the rows it had, and adds
// request i's glyphs to `into[i]`, skipping code points that font already
// has. No glyph moves, and each coordinate into the texture is divided by
// `growth`, which is exact in floating point: a renderer's position in
// texels, the coordinate times the texture's height, is the same number
// as before, so a frame drawn before the join is drawn again pixel for
// pixel. Between frames only. False when the atlas is too low for the
// strip (`strip_fitting_rows`) or narrower, and nothing is joined.
bool merge_strip(ImFontAtlas& atlas, const GlyphStrip& strip, int growth,
                 std::span<ImFont* const> into);

}  // namespace morv_native::ui
