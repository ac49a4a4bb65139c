#include "ui/glyph_writer.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace morv_native::ui {

SizedGlyph sized_glyph(const ImFont* font, float size, std::uint32_t c) {
  SizedGlyph s;
  // Control characters draw nothing, as in ImGui's text.
  if (c < 32) return s;
  if (c > IM_UNICODE_CODEPOINT_MAX) c = IM_UNICODE_CODEPOINT_INVALID;
  const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
  if (g == nullptr) return s;
  const float scale = size / font->FontSize;
  const float x0 = g->X0 * scale, y0 = g->Y0 * scale;
  const float x1 = g->X1 * scale, y1 = g->Y1 * scale;
  s.corners = {Float4{x0, y0, g->U0, g->V0}, Float4{x1, y0, g->U1, g->V0},
               Float4{x1, y1, g->U1, g->V1}, Float4{x0, y1, g->U0, g->V1}};
  s.advance = g->AdvanceX * scale;
  s.visible = g->Visible != 0;
  s.coloured = g->Colored != 0;
  return s;
}

const AsciiGlyphs& GlyphTables::of(const ImFont* font, float size) {
  for (const Table& t : tables_) {
    if (t.font == font && t.size == size) return *t.glyphs;
  }
  auto glyphs = std::make_unique<AsciiGlyphs>();
  bool any = false;
  for (std::uint32_t c = 0; c < glyphs->glyphs.size(); ++c) {
    const SizedGlyph g = sized_glyph(font, size, c);
    glyphs->glyphs[c] = g;
    if (!g.visible) continue;
    glyphs->max_x0 = any ? std::max(glyphs->max_x0, g.x0()) : g.x0();
    glyphs->min_x1 = any ? std::min(glyphs->min_x1, g.x1()) : g.x1();
    any = true;
  }
  tables_.push_back({font, size, std::move(glyphs)});
  return *tables_.back().glyphs;
}

GlyphWriter::GlyphWriter(ImDrawList* list, const ImFont* font, float size, const AsciiGlyphs& ascii)
    : list_(list), font_(font), size_(size), ascii_(ascii) {
  IM_ASSERT(font->ContainerAtlas->TexID == list->_CmdHeader.TextureId);
  other_keys_.fill(0);  // 0 is ASCII: never looked up in these slots
}

const SizedGlyph& GlyphWriter::other_glyph(std::uint32_t c) {
  const std::size_t slot = c % kOtherSlots;
  if (other_keys_[slot] != c) {
    other_keys_[slot] = c;
    other_[slot] = sized_glyph(font_, size_, c);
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
