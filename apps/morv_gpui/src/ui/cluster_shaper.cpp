#include "ui/cluster_shaper.hpp"

#include <hb.h>

#include <limits>

namespace morv_native::ui {

ClusterShaper::ClusterShaper(const std::filesystem::path& file) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (blob == nullptr) return;
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  font_ = hb_font_create(face);  // holds the face
  hb_face_destroy(face);
  buffer_ = hb_buffer_create();
}

ClusterShaper::~ClusterShaper() {
  if (buffer_ != nullptr) hb_buffer_destroy(buffer_);
  if (font_ != nullptr) hb_font_destroy(font_);
}

std::uint32_t ClusterShaper::glyph_of(std::string_view text) {
  if (font_ == nullptr || text.empty() || text.size() > std::numeric_limits<int>::max()) return 0;
  hb_buffer_clear_contents(buffer_);
  // A joiner or a variation selector left over between pictures the face
  // does not join would count as a glyph of its own.
  hb_buffer_set_flags(buffer_, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  const int length = static_cast<int>(text.size());
  hb_buffer_add_utf8(buffer_, text.data(), length, 0, length);
  hb_buffer_guess_segment_properties(buffer_);
  hb_shape(font_, buffer_, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer_, &count);
  // Glyph 0 is the face's "no such character".
  return count == 1 ? glyphs[0].codepoint : 0;
}

}  // namespace morv_native::ui
