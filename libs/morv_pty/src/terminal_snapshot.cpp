#include "morv_pty/terminal_snapshot.hpp"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

#include "morv_core/utf8.hpp"

namespace morv_pty {

namespace {

// The length of the UTF-8 sequence that `lead` starts (1 for a byte that
// starts none, so that invalid bytes are kept one by one).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

CellText::CellText(std::string_view text) {
  std::size_t kept = 0;
  while (kept < text.size()) {
    const std::size_t next = kept + sequence_length(static_cast<unsigned char>(text[kept]));
    if (next > kCapacity || next > text.size()) break;
    kept = next;
  }
  std::memcpy(bytes_.data(), text.data(), kept);
  size_ = static_cast<std::uint8_t>(kept);
}

CellText CellText::long_text(std::string_view whole, std::uint32_t offset) {
  CellText text(whole.substr(0, kLongPrefix));
  const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(whole.size(), 0xFFFF));
  std::memcpy(text.bytes_.data() + kLengthAt, &length, sizeof length);
  std::memcpy(text.bytes_.data() + kOffsetAt, &offset, sizeof offset);
  text.size_ |= kLongMark;
  return text;
}

std::uint32_t CellText::long_offset() const {
  std::uint32_t offset = 0;
  if (is_long()) std::memcpy(&offset, bytes_.data() + kOffsetAt, sizeof offset);
  return offset;
}

std::uint16_t CellText::long_length() const {
  std::uint16_t length = 0;
  if (is_long()) std::memcpy(&length, bytes_.data() + kLengthAt, sizeof length);
  return length;
}

bool CellText::append_multibyte(char32_t cp) {
  char encoded[4];
  const std::size_t length = morv_core::encode_utf8(cp, encoded);
  if (length == 0 || size_ + length > kCapacity) return false;
  std::memcpy(bytes_.data() + size_, encoded, length);
  size_ = static_cast<std::uint8_t>(size_ + length);
  return true;
}

void PrintTo(const CellColor& colour, std::ostream* out) {
  if (const auto indexed = colour.indexed()) {
    *out << "colour " << static_cast<int>(indexed->index);
  } else if (const auto rgb = colour.rgb()) {
    *out << "rgb(" << static_cast<int>(rgb->r) << ", " << static_cast<int>(rgb->g) << ", "
         << static_cast<int>(rgb->b) << ")";
  } else {
    *out << "default colour";
  }
}

void PrintTo(const CellText& text, std::ostream* out) {
  *out << '"' << text.view() << (text.is_long() ? "\" (long)" : "\"");
}

void PrintTo(const Rendition& rendition, std::ostream* out) {
  PrintTo(rendition.fg(), out);
  *out << " on ";
  PrintTo(rendition.bg(), out);
  constexpr std::pair<Rendition::Attrs, const char*> kNames[] = {
      {Rendition::kBold, "bold"},
      {Rendition::kDim, "dim"},
      {Rendition::kItalic, "italic"},
      {Rendition::kUnderline, "underline"},
      {Rendition::kInverse, "inverse"},
      {Rendition::kConceal, "conceal"},
      {Rendition::kStrikethrough, "strikethrough"}};
  for (const auto& [attr, name] : kNames) {
    if (rendition.has(attr)) *out << ' ' << name;
  }
}

std::string row_text(const TerminalSnapshot& snapshot, std::uint16_t row) {
  std::string text;
  for (std::uint16_t col = 0; col < snapshot.cols; ++col) {
    const TerminalCell& cell = snapshot.at(row, col);
    if (cell.wide_continuation) continue;
    text += cell.contents.empty() ? " " : snapshot.text(cell);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string last_text_line(const TerminalSnapshot& snapshot) {
  for (std::uint16_t row = snapshot.rows; row-- > 0;) {
    std::string text = row_text(snapshot, row);
    if (const std::size_t first = text.find_first_not_of(' '); first != std::string::npos) {
      return text.substr(first);
    }
  }
  return {};
}

}  // namespace morv_pty
