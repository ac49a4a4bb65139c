// Presenting: what puts the frames on the window. The font and glyph
// textures, the renderer, the kept picture and the comparison with the last
// presented frame (`FrameDamage`), so that a frame equal to the one on the
// screen is neither rendered nor swapped. Once the picture has settled, the deferred
// glyphs join the font atlas and the atlas's own pixels are let go.
//
// Needs the window's GL context current for every call; `release` before
// the context goes.
#pragma once

#include <memory>

#include "ui/draw_renderer_gl.hpp"
#include "ui/font_texture_gl.hpp"
#include "ui/fonts.hpp"
#include "ui/frame_damage.hpp"
#include "ui/gl_context.hpp"
#include "ui/glyph_texture_gl.hpp"
#include "ui/input_recording.hpp"
#include "ui/kept_frame_gl.hpp"
#include "ui/repaint.hpp"

struct GLFWwindow;

namespace morv_native::ui {

class Presenter {
 public:
  // `gl` is the window's context, which outlives the presenter.
  Presenter(GLFWwindow* window, GlContext& gl);

  // The terminal glyphs' texture, made before the first frame names it.
  void start(Fonts& fonts);
  // The one-channel font texture, before the first frame names it.
  void before_first_frame();
  // Renders and shows `draw`, a frame just built or the last one with its
  // layers painted again, unless it equals the last one presented and the
  // window kept its pixels; true when it was presented. Reads the window's
  // size and expose from `recorder`, and asks it for another frame while
  // the back buffer follows a new size.
  bool present(const ImDrawData& draw, Fonts& fonts, InputRecorder& recorder);
  // The same for the last frame with layers painted again, unless the
  // window changed size or was exposed since: what that needs, only a frame
  // built anew draws.
  bool present_again(const ImDrawData& draw, Fonts& fonts, InputRecorder& recorder);
  // Once the picture has settled, the deferred glyphs join the atlas when
  // they are ready, and its texture takes them; then neither the font files
  // nor the atlas's own pixels are read again.
  void after_frame(Fonts& fonts, RepaintSignal& repaint, bool settled);
  // While their context is current.
  void release();

 private:
  GLFWwindow* window_;
  GlContext& gl_;
  std::unique_ptr<GlyphTextureGl> glyph_texture_ = std::make_unique<GlyphTextureGl>();
  std::unique_ptr<FontTextureGl> font_texture_ = std::make_unique<FontTextureGl>();
  std::unique_ptr<DrawRendererGl> renderer_;
  std::unique_ptr<KeptFrame> kept_;
  FrameDamage damage_;
  bool fonts_uploaded_ = false;
  bool fonts_complete_ = false;
  bool shown_ = false;
};

}  // namespace morv_native::ui
