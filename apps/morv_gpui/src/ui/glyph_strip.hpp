// Glyphs rasterised away from the UI thread and joined to a built ImGui
// atlas later, as if they had been in its fonts when it was built. The UI
// fonts' symbols and the CJK faces of the names the user gives are many
// thousands of glyphs: rasterised with the atlas they would hold back the
// window's first frame.
#pragma once

#include <imgui.h>

#include <filesystem>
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

// One-channel pixels `width` wide; `runs[i]` holds request i's glyphs (none
// when its face could not be read).
struct GlyphStrip {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  std::vector<std::vector<StripGlyph>> runs;
};

// Rasterises every code point of each request that its face has, packed
// into a strip `width` pixels wide. Touches nothing of ImGui's, so it may
// run on any thread.
GlyphStrip rasterise_strip(const std::vector<StripRequest>& requests, int width);

// Grows the built `atlas` (its pixels still held) by the strip's rows and
// adds run i's glyphs to `into[i]`, skipping code points that font already
// has. Glyphs already in the atlas keep their pixels. Between frames only.
// False when the strip is wider than the atlas, which is then unchanged.
bool merge_strip(ImFontAtlas& atlas, const GlyphStrip& strip, std::span<ImFont* const> into);

}  // namespace morv_native::ui
