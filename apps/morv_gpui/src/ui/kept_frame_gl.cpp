#define GL_GLEXT_PROTOTYPES
#include "ui/kept_frame_gl.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include "morv_core/log.hpp"

namespace morv_native::ui {
namespace {

// Frames that try again for the back buffer to take the window's new size.
constexpr int kFollowTries = 20;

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

// The whole bound framebuffer; the renderer leaves scissoring on.
void clear() {
  const ImVec4 colour = ImGui::ColorConvertU32ToFloat4(kClearColour);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(colour.x, colour.y, colour.z, colour.w);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

KeptFrame::~KeptFrame() { release(); }

void KeptFrame::release() {
  if (kept_fbo_ != 0) glDeleteFramebuffers(1, &kept_fbo_);
  if (kept_texture_ != 0) glDeleteTextures(1, &kept_texture_);
  kept_fbo_ = kept_texture_ = 0;
  usable_ = false;
}

bool KeptFrame::ensure(int width, int height) {
  const bool same = width == width_ && height == height_;
  if (same && follow_tries_ == 0) return false;
  if (sub_buffer_) {
    // The first frame's back buffer is new: it has the window's size.
    const bool resized = width_ > 0 && height_ > 0;
    width_ = width;
    height_ = height;
    if (!same) follow_tries_ = resized && width > 0 && height > 0 ? kFollowTries : 0;
    if (follow_tries_ > 0) {
      if (sub_buffer_->follow_window_size(width, height)) {
        follow_tries_ = 0;
      } else {
        --follow_tries_;
      }
    }
    return true;
  }
  release();
  width_ = width;
  height_ = height;
  if (width <= 0 || height <= 0) return true;
  usable_ = make_target(width, height, kept_fbo_, kept_texture_);
  if (!usable_) {
    morv_core::log::debug("morv_native::ui", "no kept frame texture; frames are drawn whole");
    release();
  }
  return true;
}

void KeptFrame::draw(const ImDrawData& draw, const FrameDamage::Plan& plan) {
  if (plan.kind == FrameDamage::Kind::Unchanged) return;
  const bool region = plan.kind == FrameDamage::Kind::Region;
  glBindFramebuffer(GL_FRAMEBUFFER, sub_buffer_ || !usable_ ? 0 : kept_fbo_);
  if (region && (sub_buffer_ || usable_)) {
    render_regions(draw, plan.rects);
  } else {
    render_whole(draw);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool KeptFrame::present(const FrameDamage::Plan& plan, bool whole) {
  const bool unchanged = plan.kind == FrameDamage::Kind::Unchanged;
  if (unchanged && !whole) return false;
  const PixelRect all{0, 0, width_, height_};
  if (sub_buffer_) {
    if (whole || plan.kind == FrameDamage::Kind::Full) {
      sub_buffer_->copy(all, height_);
    } else {
      for (const PixelRect& rect : plan.rects) sub_buffer_->copy(rect, height_);
    }
    sub_buffer_->flush();
    return false;
  }
  if (usable_) {
    glDisable(GL_SCISSOR_TEST);  // it would clip the copy
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  return true;
}

void KeptFrame::render_whole(const ImDrawData& draw) {
  clear();
  if (renderer_ == nullptr) return;
  // As one region of the frame's whole size: without the fills that
  // cannot show.
  const PixelRect all[] = {{0, 0, static_cast<int>(draw.DisplaySize.x * draw.FramebufferScale.x),
                            static_cast<int>(draw.DisplaySize.y * draw.FramebufferScale.y)}};
  renderer_->render(region_.build(draw, all, RegionDraw::Under::Cleared));
}

void KeptFrame::render_regions(const ImDrawData& draw, const std::vector<PixelRect>& rects) {
  if (renderer_ == nullptr) return;
  renderer_->render(region_.build(draw, rects, RegionDraw::Under::Anything));
}

}  // namespace morv_native::ui
