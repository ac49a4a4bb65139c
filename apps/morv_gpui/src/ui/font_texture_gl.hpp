// ImGui's font atlas as a one-channel OpenGL texture. The OpenGL backend
// uploads the atlas as RGBA, white in every pixel but for its alpha: four
// times the memory, which a software renderer keeps in the process. The
// same coverage in one channel, read back as white with that alpha, draws
// the same pixels.
#pragma once

#include <imgui.h>

namespace morv_native::ui {

class FontTextureGl {
 public:
  FontTextureGl() = default;
  ~FontTextureGl();
  FontTextureGl(const FontTextureGl&) = delete;
  FontTextureGl& operator=(const FontTextureGl&) = delete;

  // Makes the atlas's texture from its pixels, in the place of the
  // backend's or of the last one made here; with the window's context
  // current, outside a frame. Where the context cannot swizzle a texture's
  // channels, the backend makes its own again.
  void upload(ImFontAtlas& atlas);
  // Gives the texture the atlas's pixels again, changed in place or grown
  // taller (the same texture), so that frames drawn with it stay equal.
  void refresh(ImFontAtlas& atlas);

 private:
  bool one_channel(ImFontAtlas& atlas);

  unsigned int texture_ = 0;
  int width_ = 0, height_ = 0;  // the texture's
  bool swizzle_failed_ = false;
};

}  // namespace morv_native::ui
