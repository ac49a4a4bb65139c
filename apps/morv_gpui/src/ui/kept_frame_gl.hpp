// The window's picture kept in a texture of ours: each frame redraws only
// what `FrameDamage` says changed into it, then copies it to the window's
// back buffer. A swap leaves the back buffer undefined, so the kept
// texture, not the back buffer, is what later frames build on. Where the
// driver can put part of the back buffer on the screen (`SubBufferCopy`),
// a region's frame copies just its rectangles there and needs no swap.
// Where the driver cannot make the texture, every presented frame is drawn
// whole straight into the window.
//
// Needs the window's GL context current for every call, the destructor too.
#pragma once

#include <imgui.h>

#include <memory>

#include "ui/frame_damage.hpp"
#include "ui/sub_buffer_glx.hpp"

namespace morv_native::ui {

class KeptFrame {
 public:
  explicit KeptFrame(std::unique_ptr<SubBufferCopy> sub_buffer)
      : sub_buffer_(std::move(sub_buffer)) {}
  ~KeptFrame();
  KeptFrame(const KeptFrame&) = delete;
  KeptFrame& operator=(const KeptFrame&) = delete;

  // Makes the textures for a framebuffer of this size; true when they are
  // new (their pixels undefined), so the next frame must be drawn whole.
  bool ensure(int width, int height);

  // Draws what `plan` asks of `draw` and puts the result on the window, or
  // into its back buffer when that must be swapped: true then. `draw` is
  // left as it came.
  [[nodiscard]] bool render(ImDrawData& draw, const FrameDamage::Plan& plan);

 private:
  void release();
  void render_whole(ImDrawData& draw);
  void render_region(ImDrawData& draw, const PixelRect& rect);
  void copy_to_back(const PixelRect& rect);

  std::unique_ptr<SubBufferCopy> sub_buffer_;
  bool back_is_kept_ = false;  // the back buffer holds the kept picture

  int width_ = 0, height_ = 0;
  unsigned int kept_fbo_ = 0, kept_texture_ = 0;
  unsigned int scratch_fbo_ = 0, scratch_texture_ = 0;
  bool usable_ = false;
};

}  // namespace morv_native::ui
