#include "ui/glyph_writer.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace morv_native::ui {

GlyphWriter::GlyphWriter(ImDrawList* list, GlyphCache& glyphs)
    : list_(list), glyphs_(glyphs), ascii_(glyphs.ascii()) {
  IM_ASSERT(glyphs.atlas().texture() == list->_CmdHeader.TextureId);
}

std::size_t GlyphWriter::decode_multibyte(std::string_view text, std::uint32_t& c) {
  // Anything that is not UTF-8 is the replacement character, one byte at a
  // time up to where a sequence breaks off.
  constexpr std::uint32_t kReplacement = 0xFFFD;
  const auto first = static_cast<unsigned char>(text.front());
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  c = kReplacement;
  if (first < 0xC2 || first > 0xF4) return 1;
  std::uint32_t value = first & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return i;
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return i;
    value = value << 6 | (next & 0x3Fu);
  }
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (!overlong && !surrogate && value <= 0x10FFFF) c = value;
  return length;
}

GlyphWriter::Run GlyphWriter::begin(int quads) {
  list_->PrimReserve(quads * 6, quads * 4);
  Run run;
  run.vtx_ = list_->_VtxWritePtr;
  run.idx_ = list_->_IdxWritePtr;
  run.vtx_begin_ = run.vtx_;
  run.vtx_end_ = run.vtx_ + 4 * quads;
  run.begin_index_ = list_->_VtxCurrentIdx;
  const std::uint64_t base = run.begin_index_;
  run.first_indices_ = base | (base + 1) << 16 | (base + 2) << 32 | base << 48;
  run.last_indices_ = static_cast<std::uint32_t>((base + 2) | (base + 3) << 16);
  run.clip_min_x_ = list_->_CmdHeader.ClipRect.x;
  run.clip_max_x_ = list_->_CmdHeader.ClipRect.z;
  return run;
}

void GlyphWriter::end(Run run) {
  list_->_VtxWritePtr = run.vtx_;
  list_->_IdxWritePtr = run.idx_;
  list_->_VtxCurrentIdx = run.begin_index_ + static_cast<unsigned>(run.vtx_ - run.vtx_begin_);
  const auto unused = static_cast<int>(run.vtx_end_ - run.vtx_) / 4;
  if (unused > 0) list_->PrimUnreserve(unused * 6, unused * 4);
}

}  // namespace morv_native::ui
