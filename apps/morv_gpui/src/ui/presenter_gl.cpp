#include "ui/presenter_gl.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <malloc.h>

#include "morv_core/log.hpp"
#include "ui/sub_buffer_glx.hpp"

namespace morv_native::ui {

namespace {

constexpr std::string_view kLog = "morv_native::ui";

// What the heap gave back goes to the system rather than stay in it.
void trim_heap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

Presenter::Presenter(GLFWwindow* window, GlContext& gl)
    : window_(window), gl_(gl), renderer_(DrawRendererGl::make()) {
  std::unique_ptr<SubBufferCopy> sub_buffer = SubBufferCopy::find(window, gl.drawable());
  morv_core::log::debug(kLog, "present", {{"partial", sub_buffer ? "yes" : "no"}});
  kept_ = std::make_unique<KeptFrame>(std::move(sub_buffer), renderer_.get());
}

void Presenter::start(Fonts& fonts) {
  (void)glyph_texture_->upload(fonts.terminal_glyphs().atlas());
}

void Presenter::before_first_frame() {
  if (fonts_uploaded_) return;
  fonts_uploaded_ = true;
  font_texture_->upload(*ImGui::GetIO().Fonts);
}

bool Presenter::present(const ImDrawData& draw, Fonts& fonts, InputRecorder& recorder) {
  const bool glyphs_replaced = glyph_texture_->upload(fonts.terminal_glyphs().atlas());
  const int fb_w = recorder.platform.framebuffer_width();
  const int fb_h = recorder.platform.framebuffer_height();
  const bool fresh = kept_->ensure(fb_w, fb_h);
  if (kept_->following()) recorder.activity = true;
  // An exposed window is given the kept picture again, without drawing.
  const bool exposed = recorder.exposed;
  recorder.exposed = false;
  const bool redraw = fresh || glyphs_replaced || (exposed && !kept_->keeps_picture());
  const FrameDamage::Plan& plan = damage_.next(draw, fb_w, fb_h, redraw);
  if (plan.kind == FrameDamage::Kind::Unchanged && !exposed) return false;
  kept_->draw(draw, plan);
  // The window manager mapped the window while the first frame was drawn;
  // the window must be visible before a picture is put on it.
  if (!shown_) {
    shown_ = true;
    glfwShowWindow(window_);
  }
  if (kept_->present(plan, exposed)) gl_.swap_buffers();
  return true;
}

bool Presenter::present_again(const ImDrawData& draw, Fonts& fonts, InputRecorder& recorder) {
  const int fb_w = recorder.platform.framebuffer_width();
  const int fb_h = recorder.platform.framebuffer_height();
  const bool same_size = fb_w == static_cast<int>(draw.DisplaySize.x * draw.FramebufferScale.x) &&
                         fb_h == static_cast<int>(draw.DisplaySize.y * draw.FramebufferScale.y);
  if (!same_size || recorder.exposed || kept_->following()) return false;
  return present(draw, fonts, recorder);
}

void Presenter::after_frame(Fonts& fonts, RepaintSignal& repaint, bool settled) {
  if (fonts_complete_ || !settled) return;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  if (fonts.join_deferred(atlas)) {
    font_texture_->refresh(atlas);
    repaint.request_repaint();
  }
  if (fonts.has_deferred()) return;
  fonts_complete_ = true;
  fonts.release_sources(atlas);
  atlas.ClearTexData();
  trim_heap();
}

void Presenter::release() {
  kept_.reset();
  renderer_.reset();
  glyph_texture_.reset();
  font_texture_.reset();
}

}  // namespace morv_native::ui
