// Draws ImGui's draw data with OpenGL 3 as ImGui's own OpenGL 3 backend
// does: the same shaders, vertex layout, blending and scissor, so the same
// pixels. Its program, vertex array and buffers are made once and its state
// is set once, where the backend saves and restores some twenty pieces of
// state, makes a vertex array and sets up blending around every call. A
// software renderer revalidates whatever changed at its next draw, and
// after an idle spell, with its caches cold, that costs more than drawing
// an echoed character or the cursor's blink.
//
// Nothing else in the program may change the state it sets once: blending,
// face culling, depth and stencil tests and the viewport. The program, the
// vertex array, the vertex buffer and scissoring it sets at every call (a
// setting that stays costs the driver nothing), the texture for every
// command. Needs the window's GL context current
// for every call, the destructor too.
#pragma once

#include <imgui.h>

#include <memory>

namespace morv_native::ui {

class DrawRendererGl {
 public:
  // None (and the reason logged) when its shaders cannot be built.
  static std::unique_ptr<DrawRendererGl> make();
  ~DrawRendererGl();
  DrawRendererGl(const DrawRendererGl&) = delete;
  DrawRendererGl& operator=(const DrawRendererGl&) = delete;

  // Draws `draw` into the bound framebuffer, whose size is the draw data's
  // display size times its framebuffer scale.
  void render(const ImDrawData& draw);

 private:
  DrawRendererGl() = default;

  unsigned int program_ = 0;
  unsigned int vertex_array_ = 0;
  unsigned int vertices_ = 0, indices_ = 0;        // buffers
  long vertex_capacity_ = 0, index_capacity_ = 0;  // bytes
  int projection_ = -1;                            // the uniform's location
  bool base_vertex_ = false;  // GL 3.2 draws from a command's own vertex offset
  // What the viewport and the projection were last set for.
  int fb_width_ = 0, fb_height_ = 0;
  bool projected_ = false;
  ImVec2 display_pos_, display_size_;
};

}  // namespace morv_native::ui
