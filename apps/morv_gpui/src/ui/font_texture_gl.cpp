#include "ui/font_texture_gl.hpp"

#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui_impl_opengl3.h>

#include <cstdint>

namespace morv_native::ui {

FontTextureGl::~FontTextureGl() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void FontTextureGl::upload(ImFontAtlas& atlas) {
  if (!swizzle_failed_ && one_channel(atlas)) return;
  swizzle_failed_ = true;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

void FontTextureGl::refresh(ImFontAtlas& atlas) {
  if (swizzle_failed_ || texture_ == 0 || atlas.TexPixelsAlpha8 == nullptr ||
      width_ != atlas.TexWidth) {
    upload(atlas);
    return;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (height_ == atlas.TexHeight) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RED, GL_UNSIGNED_BYTE,
                    atlas.TexPixelsAlpha8);
  } else {
    // Its filtering and swizzle stay the texture's own.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_, atlas.TexHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.TexPixelsAlpha8);
    height_ = atlas.TexHeight;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  if (glGetError() != GL_NO_ERROR) upload(atlas);
}

bool FontTextureGl::one_channel(ImFontAtlas& atlas) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  if (pixels == nullptr) return false;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Filtered as the backend filters its own.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return false;
  }
  ImGui_ImplOpenGL3_DestroyFontsTexture();  // the backend's, if it still has one
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  texture_ = texture;
  width_ = width;
  height_ = height;
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture_)));
  return true;
}

}  // namespace morv_native::ui
