// The line encoding. UTF-8 never uses the bytes 0xF8..0xFF, so five of them
// mark what is not a character: a style record, the right half of a
// double-width character, a combining character of the cell before, where
// the text ends when coloured blanks follow it, and at the end a line that
// wrapped into the next.
// An empty cell is the byte 0 (NUL is never printed).
#include "scrollback.hpp"

#include <algorithm>

#include "utf8_decoder.hpp"

namespace morv_pty {
namespace {

constexpr char kStyle = '\xFE';      // then attrs byte, fg, bg
constexpr char kContinued = '\xFD';  // right half of a double-width character
constexpr char kCombining = '\xFC';  // then one character in UTF-8
constexpr char kWrapped = '\xFB';    // last: the line goes on in the next one
constexpr char kTextEnd = '\xFA';    // the cells after it are blanks, not text

void put_color(std::string& out, CellColor colour) {
  const std::uint32_t c = colour.packed();
  switch (c & CellColor::kTagMask) {
    case CellColor::kIndexedTag:
      out.push_back('\x01');
      out.push_back(static_cast<char>(c & 0xFF));
      break;
    case CellColor::kRgbTag:
      out.push_back('\x02');
      out.push_back(static_cast<char>((c >> 16) & 0xFF));
      out.push_back(static_cast<char>((c >> 8) & 0xFF));
      out.push_back(static_cast<char>(c & 0xFF));
      break;
    default:
      out.push_back('\x00');
      break;
  }
}

CellColor get_color(std::string_view in, std::size_t& at) {
  auto byte = [&]() -> std::uint32_t {
    return at < in.size() ? static_cast<unsigned char>(in[at++]) : 0;
  };
  switch (byte()) {
    case 1:
      return indexed_color(byte());
    case 2: {
      const std::uint32_t r = byte();
      const std::uint32_t g = byte();
      return rgb_color(r, g, byte());
    }
    default:
      return {};
  }
}

// Decodes one character of our own encoding (always valid UTF-8).
char32_t get_char(std::string_view in, std::size_t& at) {
  const auto b0 = static_cast<unsigned char>(in[at++]);
  int extra = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  while (extra-- > 0 && at < in.size())
    cp = (cp << 6) | (static_cast<unsigned char>(in[at++]) & 0x3F);
  return cp;
}

}  // namespace

namespace {

// Appends the cells [from, to) of `row`, `style` being the rendition in
// force before them.
void encode_cells(const Row& row, int from, int to, Rendition& style, std::string& line) {
  for (int col = from; col < to; ++col) {
    const Cell& cell = row[col];
    // Plain ASCII in the current style: the common case, one byte.
    if (cell.ch < 0x80 && cell.rendition == style) {
      line.push_back(static_cast<char>(cell.ch & 0x7F));
      continue;
    }
    if (cell.ch & kContinuation) {
      line.push_back(kContinued);
      continue;
    }
    if (cell.rendition != style) {
      style = cell.rendition;
      line.push_back(kStyle);
      line.push_back(static_cast<char>(style.attrs()));
      put_color(line, style.fg());
      put_color(line, style.bg());
    }
    append_utf8(line, cell.code_point());
    if (cell.ch & kCombined) {
      for (char32_t cp : row.marks(col)) {
        line.push_back(kCombining);
        append_utf8(line, cp);
      }
    }
  }
}

}  // namespace

void Scrollback::encode(const Row& row, std::string& line) {
  const int used = row.used();
  // Blank cells with a colour after the text stay with the line, so that it
  // comes back as it was shown.
  int end = row.extent();
  while (end > used && is_blank(row[end - 1])) --end;
  line.clear();
  line.reserve(static_cast<std::size_t>(end) * 2 + 16);
  Rendition style;
  encode_cells(row, 0, used, style, line);
  if (end > used) {
    line.push_back(kTextEnd);
    encode_cells(row, used, end, style, line);
  }
  if (row.wrapped()) line.push_back(kWrapped);
}

void Scrollback::push(const Row& row) {
  if (capacity_ == 0) return;
  // Encoded into a reused buffer, then copied once at its exact size.
  std::string& line = scratch_;
  encode(row, line);
  scrolled_ = std::min(scrolled_ + 1, capacity_);
  if (lines_.size() < capacity_) {
    lines_.emplace_back(line);
    return;
  }
  // Full: the oldest line's buffer is reused when it is about the right size.
  std::string oldest = std::move(lines_.front());
  lines_.pop_front();
  if (oldest.capacity() >= line.size() && oldest.capacity() <= line.size() * 2 + 32) {
    oldest.assign(line);
    lines_.push_back(std::move(oldest));
  } else {
    lines_.emplace_back(line);
  }
}

bool Scrollback::pop(Row& row) {
  if (scrolled_ == 0) return false;
  --scrolled_;
  const std::string line = std::move(lines_.back());
  lines_.pop_back();
  decode(line, row);
  return true;
}

void Scrollback::end_newest_line() {
  if (!lines_.empty() && wraps(lines_.back())) lines_.back().pop_back();
}

void Scrollback::decode(std::string_view line, Row& row) {
  row.clear({});
  // A style record or the end of the text is always followed by a
  // character, so a last byte kWrapped is the mark, never an argument.
  if (!line.empty() && line.back() == kWrapped) {
    line.remove_suffix(1);
    row.set_wrapped(true);
  }
  const int cols = row.cols();
  Rendition style;
  int col = -1;  // the last cell filled
  int text_end = -1;
  std::size_t at = 0;
  while (at < line.size()) {
    const char b = line[at];
    if (b == kStyle) {
      ++at;
      const auto attrs =
          static_cast<Rendition::Attrs>(at < line.size() ? line[at++] & Rendition::kAllAttrs : 0);
      const CellColor fg = get_color(line, at);
      style = Rendition(fg, get_color(line, at), attrs);
      continue;
    }
    if (b == kTextEnd) {
      ++at;
      text_end = col + 1;
      continue;
    }
    if (b == kCombining) {
      ++at;
      const char32_t cp = get_char(line, at);
      if (col >= 0 && col < cols && row[col].code_point() != 0) row.add_mark(col, cp);
      continue;
    }
    if (b == kContinued) {
      // The right half of the character before, which must fit whole.
      ++at;
      const int right = col + 1;
      if (col >= 0 && col < cols && row[col].code_point() != 0 && !(row[col].ch & kWide)) {
        if (right < cols) {
          row[col].ch |= kWide;
          row[right] = Cell{kContinuation, row[col].rendition};
        } else {
          row.erase(col, right, row[col].rendition.bg());
        }
      }
      col = right;
      if (col >= cols) break;
      continue;
    }
    if (++col >= cols) break;
    const char32_t cp = get_char(line, at);
    row[col] = Cell{cp, style};
  }
  const int filled = std::min(col + 1, cols);
  row.mark_used(text_end >= 0 ? std::min(text_end, cols) : filled);
  row.mark_blanks(filled);
}

Scrollback::Measure Scrollback::measure(std::string_view line) {
  const auto utf8_length = [](unsigned char b) {
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  };
  const auto color_length = [](unsigned char tag) { return tag == 1 ? 2 : tag == 2 ? 4 : 1; };
  Measure m;
  m.used = -1;
  for (std::size_t at = 0; at < line.size();) {
    const char b = line[at];
    if (b == kStyle) {
      at += 2;  // the mark and the attributes
      for (int k = 0; k < 2 && at < line.size(); ++k)
        at += static_cast<std::size_t>(color_length(static_cast<unsigned char>(line[at])));
    } else if (b == kCombining) {
      ++at;
      if (at < line.size())
        at += static_cast<std::size_t>(utf8_length(static_cast<unsigned char>(line[at])));
    } else if (b == kTextEnd) {
      ++at;
      m.used = m.cells;
    } else if (b == kWrapped) {
      ++at;
      m.wrapped = at == line.size();
    } else {
      ++m.cells;
      at += b == kContinued ? 1
                            : static_cast<std::size_t>(utf8_length(static_cast<unsigned char>(b)));
    }
  }
  if (m.used < 0) m.used = m.cells;
  return m;
}

bool Scrollback::wraps(std::string_view line) { return !line.empty() && line.back() == kWrapped; }

std::deque<std::string> Scrollback::take_all() {
  std::deque<std::string> lines = std::move(lines_);
  lines_.clear();
  scrolled_ = 0;
  return lines;
}

void Scrollback::assign(std::deque<std::string> lines, std::size_t scrolled) {
  while (lines.size() > capacity_) lines.pop_front();
  lines_ = std::move(lines);
  scrolled_ = std::min(scrolled, lines_.size());
}

std::size_t Scrollback::memory_bytes() const {
  std::size_t bytes = lines_.size() * sizeof(std::string) + scratch_.capacity();
  for (const std::string& l : lines_) {
    if (l.capacity() > 15) bytes += l.capacity() + 1;
  }
  return bytes;
}

}  // namespace morv_pty
