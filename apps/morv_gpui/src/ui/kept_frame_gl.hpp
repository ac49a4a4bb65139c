// The window's picture, kept so that each frame redraws only what
// `FrameDamage` says changed. Where the driver can put part of the back
// buffer on the screen (`SubBufferCopy`), the back buffer itself is the
// kept picture: it is never swapped, so it keeps its pixels, and a frame
// draws its regions there and puts just those rectangles on the window.
// Elsewhere the picture is kept in a texture of ours, because a swap
// leaves the back buffer undefined: each frame draws into the texture,
// copies it whole to the back buffer and swaps. Where the driver cannot
// make the texture either, every presented frame is drawn whole.
//
// Needs the window's GL context current for every call, the destructor too.
#pragma once

#include <imgui.h>

#include <memory>

#include "ui/draw_renderer_gl.hpp"
#include "ui/frame_damage.hpp"
#include "ui/region_draw.hpp"
#include "ui/sub_buffer_glx.hpp"

namespace morv_native::ui {

class KeptFrame {
 public:
  // Draws with `renderer`, which must outlive it; none draws nothing.
  KeptFrame(std::unique_ptr<SubBufferCopy> sub_buffer, DrawRendererGl* renderer)
      : sub_buffer_(std::move(sub_buffer)), renderer_(renderer) {}
  ~KeptFrame();
  KeptFrame(const KeptFrame&) = delete;
  KeptFrame& operator=(const KeptFrame&) = delete;

  // Makes the textures for a framebuffer of this size; true when they are
  // new (their pixels undefined), so the next frame must be drawn whole.
  bool ensure(int width, int height);
  // True while the back buffer may not have the window's new size yet: the
  // next frame, drawn whole, tries again (a few times at most).
  bool following() const { return follow_tries_ > 0; }

  // Whether the picture outlives a frame, so that a window that lost its
  // pixels (an expose) is given them again without drawing.
  bool keeps_picture() const { return sub_buffer_ != nullptr || usable_; }

  // Draws what `plan` asks of `draw` into the kept picture.
  void draw(const ImDrawData& draw, const FrameDamage::Plan& plan);
  // Puts what the last draw changed on the window, or the whole picture
  // when `whole`; true when the back buffer must be swapped for that.
  [[nodiscard]] bool present(const FrameDamage::Plan& plan, bool whole);

 private:
  void release();
  void render_whole(const ImDrawData& draw);
  void render_regions(const ImDrawData& draw, const std::vector<PixelRect>& rects);

  std::unique_ptr<SubBufferCopy> sub_buffer_;
  DrawRendererGl* renderer_;
  RegionDraw region_;

  int width_ = 0, height_ = 0;
  unsigned int kept_fbo_ = 0, kept_texture_ = 0;
  bool usable_ = false;   // the texture exists
  int follow_tries_ = 0;  // left for the back buffer to take the window's size
};

}  // namespace morv_native::ui
