// The pixels of glyphs drawn by our own cache: one RGBA image, packed in
// shelves, kept on the CPU so that tests read it and the renderer uploads
// what changed. Glyphs are never moved within it: it grows taller (which
// changes every glyph's V coordinates, not its pixels) or is emptied.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace morv_native::ui {

class GlyphAtlas {
 public:
  // Pixels are 4 bytes, R G B A, the alpha not premultiplied: the layout of
  // ImGui's own RGBA32 font texture, drawn with the same blending.
  GlyphAtlas(int width, int height, int max_height);

  struct Place {
    int x = 0;
    int y = 0;
  };
  // Room for a `w` x `h` bitmap with a pixel of empty border around it;
  // none when the current height has no room left.
  std::optional<Place> reserve(int w, int h);
  // Doubles the height, keeping every pixel where it is; false at the most.
  bool grow();
  // Forgets every glyph (after the cache has dropped the places it handed
  // out).
  void clear();

  int width() const { return width_; }
  int height() const { return height_; }
  bool can_grow() const { return height_ < max_height_; }
  std::uint8_t* pixel(int x, int y) {
    return &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  }
  const std::uint8_t* pixel(int x, int y) const {
    return &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // The rows written since the last call, for an upload; `resized` when the
  // texture must be made again at the new size.
  struct Changes {
    int first_row = 0;
    int end_row = 0;
    bool resized = false;
    // Pixels that glyphs already drawn use were replaced (the atlas was
    // emptied): a picture drawn with them is stale.
    bool reused = false;
    bool empty() const { return first_row >= end_row && !resized; }
  };
  Changes take_changes();

  // The texture the renderer made of these pixels, as draw commands name it.
  ImTextureID texture() const { return texture_; }
  void set_texture(ImTextureID texture) { texture_ = texture; }

 private:
  void touch(int first_row, int end_row);

  int width_;
  int height_;
  int max_height_;
  std::vector<std::uint8_t> pixels_;
  // The shelf being filled: its top, its height so far and how far along.
  int shelf_y_ = 0;
  int shelf_height_ = 0;
  int shelf_x_ = 0;
  Changes changes_;
  ImTextureID texture_ = nullptr;
};

}  // namespace morv_native::ui
