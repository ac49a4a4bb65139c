#include "ui/glyph_atlas.hpp"

#include <algorithm>

namespace morv_native::ui {

namespace {
constexpr int kBorder = 1;  // keeps a neighbour's pixels out of a filtered glyph
}

GlyphAtlas::GlyphAtlas(int width, int height, int max_height)
    : width_(width),
      height_(height),
      max_height_(std::max(height, max_height)),
      pixels_(static_cast<std::size_t>(width) * height * 4, 0) {
  changes_.resized = true;
}

std::optional<GlyphAtlas::Place> GlyphAtlas::reserve(int w, int h) {
  const int need_w = w + kBorder, need_h = h + kBorder;
  if (need_w + kBorder > width_) return std::nullopt;
  if (shelf_x_ + need_w + kBorder > width_) {
    shelf_y_ += shelf_height_;
    shelf_x_ = 0;
    shelf_height_ = 0;
  }
  if (shelf_y_ + need_h + kBorder > height_) return std::nullopt;
  const Place place{shelf_x_ + kBorder, shelf_y_ + kBorder};
  shelf_x_ += need_w;
  shelf_height_ = std::max(shelf_height_, need_h);
  touch(place.y, place.y + h);
  return place;
}

bool GlyphAtlas::grow() {
  if (!can_grow()) return false;
  height_ = std::min(max_height_, height_ * 2);
  pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4, 0);
  changes_.resized = true;
  return true;
}

void GlyphAtlas::clear() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  shelf_y_ = shelf_height_ = shelf_x_ = 0;
  touch(0, height_);
  changes_.reused = true;
}

GlyphAtlas::Changes GlyphAtlas::take_changes() {
  Changes taken = changes_;
  changes_ = {};
  return taken;
}

void GlyphAtlas::touch(int first_row, int end_row) {
  if (changes_.first_row >= changes_.end_row) {
    changes_.first_row = first_row;
    changes_.end_row = end_row;
    return;
  }
  changes_.first_row = std::min(changes_.first_row, first_row);
  changes_.end_row = std::max(changes_.end_row, end_row);
}

}  // namespace morv_native::ui
