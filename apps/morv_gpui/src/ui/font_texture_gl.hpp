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

  // Takes the place of the backend's texture, made by its first NewFrame:
  // call after that and before the atlas's pixels are cleared, with the
  // window's context current. Keeps the backend's when the context cannot
  // swizzle a texture's channels. Only the first call does anything.
  void replace_backend_texture(ImFontAtlas& atlas);

 private:
  unsigned int texture_ = 0;
  bool tried_ = false;
};

}  // namespace morv_native::ui
