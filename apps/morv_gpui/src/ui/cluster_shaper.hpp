// The one glyph a colour emoji face draws for a whole cluster of code
// points: a joined sequence (woman, joiner,
// laptop: a technologist), a flag (two regional indicators), a
// keycap or a skin tone. The face makes these pictures by its own
// ligatures, which HarfBuzz applies; FreeType alone maps one code point to
// one glyph.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

struct hb_font_t;  // HarfBuzz's, kept out of this header
struct hb_buffer_t;

namespace morv_native::ui {

class ClusterShaper {
 public:
  // Reads the face in `file` (its first face); shapes nothing when it
  // cannot be read.
  explicit ClusterShaper(const std::filesystem::path& file);
  ~ClusterShaper();
  ClusterShaper(const ClusterShaper&) = delete;
  ClusterShaper& operator=(const ClusterShaper&) = delete;

  // The face's glyph index for the whole of `text` (UTF-8), its zero-width
  // format characters left out; 0 when the face has no one glyph for it.
  std::uint32_t glyph_of(std::string_view text);

 private:
  hb_font_t* font_ = nullptr;
  hb_buffer_t* buffer_ = nullptr;
};

}  // namespace morv_native::ui
