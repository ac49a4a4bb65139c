#include "ui/glyph_texture_gl.hpp"

#include <GL/gl.h>

#include <cstdint>

namespace morv_native::ui {

GlyphTextureGl::~GlyphTextureGl() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

bool GlyphTextureGl::upload(GlyphAtlas& atlas) {
  GlyphAtlas::Changes changes = atlas.take_changes();
  if (texture_ == 0) {
    glGenTextures(1, &texture_);
    atlas.set_texture(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture_)));
  }
  // The texture has no pixels until a glyph is written: no frame draws with
  // it before, and a software renderer would clear and keep them from the
  // first frame on, in a window that may show no terminal.
  const bool drawn_with = sized_;
  if (!sized_) {
    if (changes.first_row >= changes.end_row) return false;
    changes.resized = true;
  }
  if (changes.empty()) return false;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (changes.resized) {
    // Filtered as ImGui's own font texture is.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas.width(), atlas.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, atlas.pixels().data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, changes.first_row, atlas.width(),
                    changes.end_row - changes.first_row, GL_RGBA, GL_UNSIGNED_BYTE,
                    atlas.pixel(0, changes.first_row));
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  sized_ = true;
  return (changes.resized && drawn_with) || changes.reused;
}

}  // namespace morv_native::ui
