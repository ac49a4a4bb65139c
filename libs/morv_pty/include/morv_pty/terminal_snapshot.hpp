// An owned copy of a session's visible screen: what the terminal pane paints
// and the modes it needs to encode keys and pastes. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace morv_pty {

struct DefaultColor {
  bool operator==(const DefaultColor&) const = default;
};
struct IndexedColor {
  std::uint8_t index = 0;
  bool operator==(const IndexedColor&) const = default;
};
struct RgbColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const RgbColor&) const = default;
};

// The terminal's default colour for the role, a 256-colour palette index, or
// a direct colour.
using CellColor = std::variant<DefaultColor, IndexedColor, RgbColor>;

struct TerminalCell {
  // Empty for a cell nothing was written to, else one character possibly
  // followed by combining characters (UTF-8).
  std::string contents;
  CellColor fg;
  CellColor bg;
  bool bold = false;
  bool dim = false;  // the screen model keeps no faint attribute: always false
  bool italic = false;
  bool underline = false;
  bool inverse = false;
  // The right half of a double-width character; it carries no text.
  bool wide_continuation = false;
  bool operator==(const TerminalCell&) const = default;
};

struct TerminalSnapshot {
  std::vector<TerminalCell> cells;  // rows * cols, row-major
  std::uint16_t rows = 0;
  std::uint16_t cols = 0;
  std::uint16_t cursor_row = 0;
  std::uint16_t cursor_col = 0;
  bool hide_cursor = false;
  bool app_cursor = false;
  bool bracketed_paste = false;

  const TerminalCell& at(std::uint16_t row, std::uint16_t col) const {
    return cells[static_cast<std::size_t>(row) * cols + col];
  }
};

}  // namespace morv_pty
