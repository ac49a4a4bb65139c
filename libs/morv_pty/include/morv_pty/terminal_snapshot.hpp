// An owned copy of a session's visible screen: what the terminal pane paints
// and the modes it needs to encode keys and pastes. Plain values: the cells
// are plain bytes, and the rare text too long for a cell lies beside them
// in the snapshot (read a cell's text whole with `TerminalSnapshot::text`).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "morv_pty/rgb_color.hpp"

namespace morv_pty {

struct DefaultColor {
  bool operator==(const DefaultColor&) const = default;
};
struct IndexedColor {
  std::uint8_t index = 0;
  bool operator==(const IndexedColor&) const = default;
};

// The terminal's default colour for the role, a 256-colour palette index, or
// a direct colour, packed in one word as the screen model keeps it (the kind
// in bits 24..25, the index or the 24-bit colour below), so that screens copy
// as plain bytes and painters compare colours as numbers.
class CellColor {
 public:
  static constexpr std::uint32_t kIndexedTag = 1u << 24;
  static constexpr std::uint32_t kRgbTag = 2u << 24;
  static constexpr std::uint32_t kTagMask = 3u << 24;

  constexpr CellColor() = default;  // the default colour
  constexpr CellColor(DefaultColor) {}
  constexpr CellColor(IndexedColor c) : word_(kIndexedTag | c.index) {}
  constexpr CellColor(RgbColor c)
      : word_(kRgbTag | static_cast<std::uint32_t>(c.r) << 16 |
              static_cast<std::uint32_t>(c.g) << 8 | c.b) {}
  // The colour whose packed form is `word`, a word `packed` gave (the
  // screen model's words are: it keeps colours in that form).
  static constexpr CellColor from_packed(std::uint32_t word) {
    CellColor c;
    c.word_ = word;
    return c;
  }

  constexpr std::uint32_t packed() const { return word_; }
  constexpr bool is_default() const { return word_ == 0; }
  constexpr std::optional<IndexedColor> indexed() const {
    if ((word_ & kTagMask) != kIndexedTag) return std::nullopt;
    return IndexedColor{static_cast<std::uint8_t>(word_)};
  }
  constexpr std::optional<RgbColor> rgb() const {
    if ((word_ & kTagMask) != kRgbTag) return std::nullopt;
    return RgbColor{static_cast<std::uint8_t>(word_ >> 16), static_cast<std::uint8_t>(word_ >> 8),
                    static_cast<std::uint8_t>(word_)};
  }
  bool operator==(const CellColor&) const = default;

 private:
  std::uint32_t word_ = 0;
};

// Shows the colour in test failure messages.
void PrintTo(const CellColor& colour, std::ostream* out);

// How a cell's text is drawn: its two colours and its attributes, packed in
// one word that is at once its value and its key (equal renditions have
// equal keys, unequal ones unequal), so that cells copy and compare their
// renditions as numbers. The word is 4-byte aligned, so that a screen cell
// holding it with a 32-bit character stays 12 bytes.
class __attribute__((packed, aligned(4))) Rendition {
 public:
  using Attrs = std::uint8_t;
  static constexpr Attrs kBold = 1 << 0;
  static constexpr Attrs kDim = 1 << 1;  // faint
  static constexpr Attrs kItalic = 1 << 2;
  static constexpr Attrs kUnderline = 1 << 3;
  static constexpr Attrs kInverse = 1 << 4;
  static constexpr Attrs kConceal = 1 << 5;  // drawn in its background colour
  static constexpr Attrs kStrikethrough = 1 << 6;
  static constexpr Attrs kAllAttrs = (1 << 7) - 1;

  constexpr Rendition() = default;  // default colours, no attributes
  constexpr Rendition(CellColor fg, CellColor bg, Attrs attrs = 0)
      : word_(field(fg.packed(), kFgShift, kColorBits) | field(bg.packed(), kBgShift, kColorBits) |
              field(attrs, kAttrsShift, kAttrsBits)) {}

  constexpr CellColor fg() const { return CellColor::from_packed(get(kFgShift, kColorBits)); }
  constexpr CellColor bg() const { return CellColor::from_packed(get(kBgShift, kColorBits)); }
  constexpr Attrs attrs() const { return static_cast<Attrs>(get(kAttrsShift, kAttrsBits)); }
  // Whether every attribute of `attrs` is on.
  constexpr bool has(Attrs attrs) const { return (this->attrs() & attrs) == attrs; }

  constexpr void set_fg(CellColor c) { put(c.packed(), kFgShift, kColorBits); }
  constexpr void set_bg(CellColor c) { put(c.packed(), kBgShift, kColorBits); }
  constexpr void set(Attrs attrs) { put(this->attrs() | attrs, kAttrsShift, kAttrsBits); }
  constexpr void clear(Attrs attrs) {
    put(this->attrs() & ~attrs & kAllAttrs, kAttrsShift, kAttrsBits);
  }

  // Distinct for distinct renditions, below 2^59.
  constexpr std::uint64_t key() const { return word_; }

  bool operator==(const Rendition&) const = default;

 private:
  // A colour's packed form takes its low 26 bits.
  static constexpr int kColorBits = 26;
  static constexpr int kFgShift = 0;
  static constexpr int kBgShift = kFgShift + kColorBits;
  static constexpr int kAttrsBits = 7;
  static constexpr int kAttrsShift = kBgShift + kColorBits;
  static_assert(kAttrsShift + kAttrsBits < 64 && (CellColor::kTagMask >> kColorBits) == 0);

  static constexpr std::uint64_t mask(int bits) { return (std::uint64_t{1} << bits) - 1; }
  static constexpr std::uint64_t field(std::uint64_t value, int shift, int bits) {
    return (value & mask(bits)) << shift;
  }
  constexpr std::uint32_t get(int shift, int bits) const {
    return static_cast<std::uint32_t>((word_ >> shift) & mask(bits));
  }
  constexpr void put(std::uint64_t value, int shift, int bits) {
    word_ = (word_ & ~(mask(bits) << shift)) | field(value, shift, bits);
  }

  std::uint64_t word_ = 0;
};
// The key is the whole value: `==` compares exactly the bits `key` holds.
static_assert(sizeof(Rendition) == sizeof(std::uint64_t) && alignof(Rendition) == 4 &&
              std::has_unique_object_representations_v<Rendition> &&
              std::is_trivially_copyable_v<Rendition>);

// Shows the rendition in test failure messages.
void PrintTo(const Rendition& rendition, std::ostream* out);

// A cell's text, UTF-8: one character and the combining characters that
// follow it, held in the cell itself so that a screen copies as one block.
// A text of up to 15 bytes (every script's usual stacks of marks, and most
// emoji) is held whole. A longer one, such as a family or another long
// joined emoji, is a long text: the cell keeps its first characters and
// refers to the whole text, which lies in the `long_texts` of the snapshot
// the cell belongs to. `TerminalSnapshot::text` reads either kind whole.
class CellText {
 public:
  static constexpr std::size_t kCapacity = 15;
  // What a long text keeps of its first characters: the rest of the cell
  // holds the reference.
  static constexpr std::size_t kLongPrefix = 9;

  CellText() = default;
  // Keeps the longest prefix of whole UTF-8 sequences that fits.
  CellText(std::string_view text);  // NOLINT: text converts implicitly
  CellText(const char* text) : CellText(std::string_view(text)) {}
  CellText(const std::string& text) : CellText(std::string_view(text)) {}

  // The long text `whole`, which lies at `offset` of a snapshot's
  // `long_texts` (at most 65535 bytes of it are referred to).
  static CellText long_text(std::string_view whole, std::uint32_t offset);

  // Appends `cp` as UTF-8 when it fits whole; false, changing nothing, when
  // it does not (or is past U+10FFFF, or the text is long). Inline: the
  // screen model appends every cell's character.
  bool append(char32_t cp) {
    if (cp < 0x80 && size_ < kCapacity) {
      bytes_[size_++] = static_cast<char>(cp);
      return true;
    }
    return append_multibyte(cp);
  }

  // The bytes the cell holds: the whole text, or a long text's first
  // characters.
  const char* data() const { return bytes_.data(); }
  std::size_t size() const { return size_ & kSizeMask; }
  bool empty() const { return size_ == 0; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }  // NOLINT: used as text

  bool is_long() const { return (size_ & kLongMark) != 0; }
  // Where a long text lies in its snapshot's `long_texts`; 0 for a text
  // held whole.
  std::uint32_t long_offset() const;
  std::uint16_t long_length() const;

  // Texts held whole compare by text; long ones by what the cells hold,
  // their first characters and where their whole texts lie.
  bool operator==(const CellText& other) const {
    return size_ == other.size_ && view() == other.view() &&
           (!is_long() ||
            (long_offset() == other.long_offset() && long_length() == other.long_length()));
  }
  template <class T>
  requires(std::convertible_to<const T&, std::string_view> &&
           !std::same_as<std::remove_cvref_t<T>, CellText>) friend bool
  operator==(const CellText& a, const T& b) {
    return !a.is_long() && a.view() == std::string_view(b);
  }

 private:
  static constexpr std::uint8_t kLongMark = 0x80;
  static constexpr std::uint8_t kSizeMask = 0x0F;
  // A long text's reference: its length, then its offset, after the
  // prefix.
  static constexpr std::size_t kLengthAt = kLongPrefix;
  static constexpr std::size_t kOffsetAt = kLengthAt + 2;
  static_assert(kOffsetAt + 4 == kCapacity && kCapacity <= kSizeMask);

  bool append_multibyte(char32_t cp);

  std::array<char, kCapacity> bytes_{};
  std::uint8_t size_ = 0;  // the bytes held, and kLongMark for a long text
};

// Its bytes, then its size in the last of 16 bytes.
static_assert(sizeof(CellText) == 16 && std::is_standard_layout_v<CellText>);

// Shows the text in test failure messages.
void PrintTo(const CellText& text, std::ostream* out);

struct TerminalCell {
  // Empty for a cell nothing was written to, else one character possibly
  // followed by combining characters; read a long one through its
  // snapshot (TerminalSnapshot::text).
  CellText contents;
  Rendition rendition;
  // The right half of a double-width character; it carries no text.
  bool wide_continuation = false;
  bool operator==(const TerminalCell&) const = default;
};
// Snapshots are copied every frame the terminal is shown: a cell is plain
// bytes.
static_assert(std::is_trivially_copyable_v<TerminalCell>);

struct TerminalSnapshot {
  std::vector<TerminalCell> cells;  // rows * cols, row-major
  // The whole texts of the cells that hold long ones (CellText), one after
  // another; each such cell says where its own lies.
  std::string long_texts;
  std::uint16_t rows = 0;
  std::uint16_t cols = 0;
  std::uint16_t cursor_row = 0;
  std::uint16_t cursor_col = 0;
  bool hide_cursor = false;
  bool app_cursor = false;
  bool bracketed_paste = false;
  // The screen is shown with the default foreground and background swapped.
  bool reverse_video = false;
  // Which contents of the screen's rows the cells of each row hold (0 for
  // none known): taken again into this copy, a screen leaves the rows that
  // still hold them as they are. Cells changed here are not noticed.
  std::vector<std::uint64_t> row_stamps;

  const TerminalCell& at(std::uint16_t row, std::uint16_t col) const {
    return cells[static_cast<std::size_t>(row) * cols + col];
  }
  // The whole text of `cell`, one of this snapshot's cells: its contents,
  // or the long text it refers to. Empty for a cell nothing was written to
  // and for the right half of a double-width character.
  std::string_view text(const TerminalCell& cell) const {
    if (!cell.contents.is_long()) return cell.contents.view();
    const std::size_t offset = cell.contents.long_offset();
    if (offset > long_texts.size()) return cell.contents.view();  // not this snapshot's cell
    return std::string_view(long_texts).substr(offset, cell.contents.long_length());
  }
  std::string_view text(std::uint16_t row, std::uint16_t col) const { return text(at(row, col)); }
};

// A row's text, a blank for each cell nothing was written to, without
// trailing blanks.
std::string row_text(const TerminalSnapshot& snapshot, std::uint16_t row);
// The text of the lowest row that holds more than blanks, without leading
// and trailing blanks; empty for a blank screen.
std::string last_text_line(const TerminalSnapshot& snapshot);

}  // namespace morv_pty
