#define GL_GLEXT_PROTOTYPES
#include "ui/kept_frame_gl.hpp"

#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui_impl_opengl3.h>

#include <cmath>

#include "morv_core/log.hpp"

namespace morv_native::ui {
namespace {

bool make_target(int width, int height, GLuint& fbo, GLuint& texture) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

void clear(int x, int y, int width, int height) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// The size in points whose pixels, as the renderer truncates them, are
// exactly `pixels`.
float points_for(int pixels, float scale) {
  float points = static_cast<float>(pixels) / scale;
  while (static_cast<int>(points * scale) < pixels) points = std::nextafter(points, 1e30f);
  return points;
}

}  // namespace

KeptFrame::~KeptFrame() { release(); }

void KeptFrame::release() {
  if (kept_fbo_ != 0) glDeleteFramebuffers(1, &kept_fbo_);
  if (scratch_fbo_ != 0) glDeleteFramebuffers(1, &scratch_fbo_);
  if (kept_texture_ != 0) glDeleteTextures(1, &kept_texture_);
  if (scratch_texture_ != 0) glDeleteTextures(1, &scratch_texture_);
  kept_fbo_ = scratch_fbo_ = kept_texture_ = scratch_texture_ = 0;
  usable_ = false;
  back_is_kept_ = false;
}

bool KeptFrame::ensure(int width, int height) {
  if (width == width_ && height == height_) return false;
  release();
  width_ = width;
  height_ = height;
  if (width <= 0 || height <= 0) return true;
  usable_ = make_target(width, height, kept_fbo_, kept_texture_) &&
            make_target(width, height, scratch_fbo_, scratch_texture_);
  if (!usable_) {
    morv_core::log::debug("morv_native::ui", "no kept frame texture; frames are drawn whole");
    release();
  }
  return true;
}

bool KeptFrame::render(ImDrawData& draw, const FrameDamage::Plan& plan) {
  if (plan.kind == FrameDamage::Kind::Unchanged) return false;
  const PixelRect whole{0, 0, width_, height_};
  if (!usable_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    render_whole(draw);
    return true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo_);
  const bool region = plan.kind == FrameDamage::Kind::Region;
  if (region) {
    for (const PixelRect& rect : plan.rects) render_region(draw, rect);
  } else {
    render_whole(draw);
  }
  if (region && sub_buffer_) {
    if (back_is_kept_) {
      for (const PixelRect& rect : plan.rects) copy_to_back(rect);
    } else {
      copy_to_back(whole);
    }
    for (const PixelRect& rect : plan.rects) sub_buffer_->copy(rect, height_);
    back_is_kept_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  copy_to_back(whole);
  back_is_kept_ = false;  // once swapped
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void KeptFrame::copy_to_back(const PixelRect& rect) {
  const int y0 = height_ - rect.y1, y1 = height_ - rect.y0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(rect.x0, y0, rect.x1, y1, rect.x0, y0, rect.x1, y1, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
}

void KeptFrame::render_whole(ImDrawData& draw) {
  glViewport(0, 0, width_, height_);
  clear(0, 0, width_, height_);
  ImGui_ImplOpenGL3_RenderDrawData(&draw);
}

// The renderer always draws at the corner of its target, so the region is
// drawn as a frame of its own (the draw data's display moved onto it) into
// the scratch texture's corner, then copied into place.
void KeptFrame::render_region(ImDrawData& draw, const PixelRect& rect) {
  const int w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  const ImVec2 pos = draw.DisplayPos, size = draw.DisplaySize;
  const ImVec2 scale = draw.FramebufferScale;
  draw.DisplayPos = ImVec2(pos.x + static_cast<float>(rect.x0) / scale.x,
                           pos.y + static_cast<float>(rect.y0) / scale.y);
  draw.DisplaySize = ImVec2(points_for(w, scale.x), points_for(h, scale.y));
  glBindFramebuffer(GL_FRAMEBUFFER, scratch_fbo_);
  glViewport(0, 0, w, h);
  clear(0, 0, w, h);
  ImGui_ImplOpenGL3_RenderDrawData(&draw);
  draw.DisplayPos = pos;
  draw.DisplaySize = size;
  // GL counts rows from the bottom.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, scratch_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_fbo_);
  glBlitFramebuffer(0, 0, w, h, rect.x0, height_ - rect.y1, rect.x1, height_ - rect.y0,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo_);
}

}  // namespace morv_native::ui
