// The window's picture kept in a texture of ours: each frame redraws only
// what `FrameDamage` says changed into it, then copies the whole texture to
// the window. A swap leaves the window's back buffer undefined, so the kept
// texture, not the back buffer, is what later frames build on. Where the
// driver cannot make the texture, every presented frame is drawn whole
// straight into the window.
//
// Needs the window's GL context current for every call, the destructor too.
#pragma once

#include <imgui.h>

#include "ui/frame_damage.hpp"

namespace morv_native::ui {

class KeptFrame {
 public:
  KeptFrame() = default;
  ~KeptFrame();
  KeptFrame(const KeptFrame&) = delete;
  KeptFrame& operator=(const KeptFrame&) = delete;

  // Makes the textures for a framebuffer of this size; true when they are
  // new (their pixels undefined), so the next frame must be drawn whole.
  bool ensure(int width, int height);

  // Draws what `plan` asks of `draw` and copies the result to the window's
  // back buffer, ready for the swap. `draw` is left as it came.
  void render(ImDrawData& draw, const FrameDamage::Plan& plan);

 private:
  void release();
  void render_whole(ImDrawData& draw);
  void render_region(ImDrawData& draw, const PixelRect& rect);

  int width_ = 0, height_ = 0;
  unsigned int kept_fbo_ = 0, kept_texture_ = 0;
  unsigned int scratch_fbo_ = 0, scratch_texture_ = 0;
  bool usable_ = false;
};

}  // namespace morv_native::ui
