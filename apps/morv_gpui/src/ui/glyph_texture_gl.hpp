// The OpenGL texture of a `GlyphAtlas`: made at the atlas's size once a
// glyph is written into it, and given the rows the cache wrote since the
// last upload. Needs the window's GL context current; the shell uploads
// once before the first frame (so that draw commands name the texture) and
// after each frame's drawing.
#pragma once

#include "ui/glyph_atlas.hpp"

namespace morv_native::ui {

class GlyphTextureGl {
 public:
  GlyphTextureGl() = default;
  ~GlyphTextureGl();
  GlyphTextureGl(const GlyphTextureGl&) = delete;
  GlyphTextureGl& operator=(const GlyphTextureGl&) = delete;

  // True when texels that earlier frames drew with may have changed, so
  // that a kept picture of them must be drawn again whole.
  [[nodiscard]] bool upload(GlyphAtlas& atlas);

 private:
  unsigned int texture_ = 0;
  bool sized_ = false;  // the texture has its pixels
};

}  // namespace morv_native::ui
