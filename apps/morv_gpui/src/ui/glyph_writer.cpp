#include "ui/glyph_writer.hpp"

#include <imgui_internal.h>

namespace morv_native::ui {

GlyphWriter::GlyphWriter(ImDrawList* list, const ImFont* font, float size)
    : list_(list), font_(font), scale_(size / font->FontSize) {
  IM_ASSERT(font->ContainerAtlas->TexID == list->_CmdHeader.TextureId);
  for (std::uint32_t c = 0; c < ascii_.size(); ++c) ascii_[c] = sized(c);
  other_keys_.fill(0);  // 0 is ASCII: never looked up in these slots
}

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

GlyphWriter::Run GlyphWriter::begin(int quads) {
  list_->PrimReserve(quads * 6, quads * 4);
  Run run;
  run.vtx_ = list_->_VtxWritePtr;
  run.idx_ = list_->_IdxWritePtr;
  run.next_index_ = list_->_VtxCurrentIdx;
  run.room_ = quads;
  run.clip_min_x_ = list_->_CmdHeader.ClipRect.x;
  run.clip_max_x_ = list_->_CmdHeader.ClipRect.z;
  return run;
}

void GlyphWriter::end(const Run& run) {
  list_->_VtxWritePtr = run.vtx_;
  list_->_IdxWritePtr = run.idx_;
  list_->_VtxCurrentIdx = run.next_index_;
  if (run.room_ > 0) list_->PrimUnreserve(run.room_ * 6, run.room_ * 4);
}

}  // namespace morv_native::ui
