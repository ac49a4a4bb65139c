#include "ui/glyph_writer.hpp"

#include <imgui_internal.h>

namespace morv_native::ui {

GlyphWriter::GlyphWriter(ImDrawList* list, const ImFont* font, float size)
    : list_(list),
      font_(font),
      scale_(size / font->FontSize),
      clip_min_x_(list->_CmdHeader.ClipRect.x),
      clip_max_x_(list->_CmdHeader.ClipRect.z) {
  IM_ASSERT(font->ContainerAtlas->TexID == list->_CmdHeader.TextureId);
  for (std::uint32_t c = 0; c < ascii_.size(); ++c) ascii_[c] = sized(c);
  other_keys_.fill(0);  // 0 is ASCII: never looked up in these slots
}

GlyphWriter::~GlyphWriter() { finish(); }

SizedGlyph GlyphWriter::sized(std::uint32_t c) const {
  SizedGlyph s;
  // Control characters draw nothing, as in ImGui's text.
  if (c < 32) return s;
  if (c > IM_UNICODE_CODEPOINT_MAX) c = IM_UNICODE_CODEPOINT_INVALID;
  const ImFontGlyph* g = font_->FindGlyph(static_cast<ImWchar>(c));
  if (g == nullptr) return s;
  s.x0 = g->X0 * scale_;
  s.y0 = g->Y0 * scale_;
  s.x1 = g->X1 * scale_;
  s.y1 = g->Y1 * scale_;
  s.u0 = g->U0;
  s.v0 = g->V0;
  s.u1 = g->U1;
  s.v1 = g->V1;
  s.advance = g->AdvanceX * scale_;
  s.visible = g->Visible != 0;
  s.coloured = g->Colored != 0;
  return s;
}

const SizedGlyph& GlyphWriter::other_glyph(std::uint32_t c) {
  const std::size_t slot = c % kOtherSlots;
  if (other_keys_[slot] != c) {
    other_keys_[slot] = c;
    other_[slot] = sized(c);
  }
  return other_[slot];
}

std::size_t GlyphWriter::decode_multibyte(std::string_view text, std::uint32_t& c) {
  unsigned int decoded = 0;
  const int length = ImTextCharFromUtf8(&decoded, text.data(), text.data() + text.size());
  // Invalid UTF-8 and code points past ImGui's 16-bit characters come back
  // as the replacement character, the whole sequence consumed.
  c = decoded;
  return static_cast<std::size_t>(length > 0 ? length : 1);
}

void GlyphWriter::reserve(int quads) {
  finish();
  list_->PrimReserve(quads * 6, quads * 4);
  vtx_ = list_->_VtxWritePtr;
  idx_ = list_->_IdxWritePtr;
  next_index_ = list_->_VtxCurrentIdx;
  room_ = quads;
}

void GlyphWriter::finish() {
  if (vtx_ == nullptr) return;
  list_->_VtxWritePtr = vtx_;
  list_->_IdxWritePtr = idx_;
  list_->_VtxCurrentIdx = next_index_;
  if (room_ > 0) list_->PrimUnreserve(room_ * 6, room_ * 4);
  vtx_ = nullptr;
  idx_ = nullptr;
  room_ = 0;
}

}  // namespace morv_native::ui
