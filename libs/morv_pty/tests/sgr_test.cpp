// Rendition: SGR in its semicolon and colon forms as programs send them,
// and what erasing and scrolling leave behind (the background colour only).
#include <gtest/gtest.h>

#include <string>

#include "morv_pty/terminal_screen.hpp"

namespace morv_pty {
namespace {

TerminalCell cell(CellColor fg, CellColor bg, bool bold = false, bool italic = false,
                  bool underline = false, bool inverse = false, std::string text = "x") {
  TerminalCell c;
  c.contents = std::move(text);
  c.rendition = Rendition(fg, bg);
  if (bold) c.rendition.set(Rendition::kBold);
  if (italic) c.rendition.set(Rendition::kItalic);
  if (underline) c.rendition.set(Rendition::kUnderline);
  if (inverse) c.rendition.set(Rendition::kInverse);
  return c;
}

// `c` with each of `attrs` set.
TerminalCell with(TerminalCell c, Rendition::Attrs attrs) {
  c.rendition.set(attrs);
  return c;
}

const CellColor kDefault = DefaultColor{};
CellColor idx(std::uint8_t i) { return IndexedColor{i}; }
CellColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return RgbColor{r, g, b}; }

TEST(Sgr, BothFormsAndTheirEdges) {
  struct Case {
    const char* why;
    std::string sgr;  // fed before "x"
    TerminalCell expected;
  };
  const Case cases[] = {
      {"basic colours and attributes", "\x1b[1;3;4;7;31;44m",
       cell(idx(1), idx(4), true, true, true, true)},
      {"bright colours", "\x1b[97;100m", cell(idx(15), idx(8))},
      {"indexed, semicolons", "\x1b[38;5;200;48;5;17m", cell(idx(200), idx(17))},
      {"indexed, colons", "\x1b[38:5:200;48:5:17m", cell(idx(200), idx(17))},
      {"direct, semicolons", "\x1b[38;2;10;20;30;48;2;1;2;3m", cell(rgb(10, 20, 30), rgb(1, 2, 3))},
      {"direct, colons with an empty colour space", "\x1b[38:2::10:20:30m",
       cell(rgb(10, 20, 30), kDefault)},
      {"direct, colons with a colour space", "\x1b[48:2:0:10:20:30m",
       cell(kDefault, rgb(10, 20, 30))},
      {"direct, colons without a colour space", "\x1b[38:2:10:20:30m",
       cell(rgb(10, 20, 30), kDefault)},
      {"a parameter after a semicolon direct colour", "\x1b[38;2;1;2;3;1m",
       cell(rgb(1, 2, 3), kDefault, true)},
      {"underline colour, direct, keeps italic and red", "\x1b[3;31m\x1b[58;2;255;0;0m",
       cell(idx(1), kDefault, false, true)},
      {"underline colour, indexed, changes nothing", "\x1b[58;5;196m", cell(kDefault, kDefault)},
      {"underline colour, colons", "\x1b[58:2::1:2:3;1m", cell(kDefault, kDefault, true)},
      {"underline colour reset", "\x1b[59m", cell(kDefault, kDefault)},
      {"index out of range is ignored", "\x1b[32m\x1b[38;5;300m", cell(idx(2), kDefault)},
      {"channel out of range is ignored", "\x1b[32m\x1b[38;2;1;256;3m", cell(idx(2), kDefault)},
      {"parameters after an ignored colour still count", "\x1b[38;5;300;1m",
       cell(kDefault, kDefault, true)},
      {"underline styles by sub-parameter", "\x1b[4:3m",
       cell(kDefault, kDefault, false, false, true)},
      {"underline off by sub-parameter", "\x1b[4m\x1b[4:0m", cell(kDefault, kDefault)},
      {"double underline", "\x1b[21m", cell(kDefault, kDefault, false, false, true)},
      {"attribute resets", "\x1b[1;3;4;7m\x1b[22;23;24;27m", cell(kDefault, kDefault)},
      {"colour resets", "\x1b[31;41m\x1b[39;49m", cell(kDefault, kDefault)},
      {"empty sequence resets", "\x1b[1;31m\x1b[m", cell(kDefault, kDefault)},
      {"an extended colour cut short", "\x1b[1m\x1b[38;2;1m", cell(kDefault, kDefault, true)},
      {"faint, conceal and strikethrough are kept, blink is not", "\x1b[2;5;8;9m",
       with(cell(kDefault, kDefault),
            Rendition::kDim | Rendition::kConceal | Rendition::kStrikethrough)},
      {"22 ends both bold and faint", "\x1b[1;2m\x1b[22m", cell(kDefault, kDefault)},
      {"28 and 29 end conceal and strikethrough only", "\x1b[2;8;9;3m\x1b[28;29m",
       with(cell(kDefault, kDefault, false, true), Rendition::kDim)},
      {"0 ends faint, conceal and strikethrough", "\x1b[2;8;9m\x1b[0m", cell(kDefault, kDefault)},
      {"a private sequence ending in m is not SGR", "\x1b[>4;2m", cell(kDefault, kDefault)},
  };
  for (const Case& c : cases) {
    TerminalScreen screen(2, 10, 10, TerminalTheme{});
    screen.feed(c.sgr + "x");
    EXPECT_EQ(screen.snapshot().at(0, 0), c.expected) << c.why;
  }
}

TEST(Sgr, ErasedAndNewCellsKeepOnlyTheBackground) {
  struct Case {
    const char* why;
    std::string input;  // after "abcdef" on row 0 with the cursor at column 1
    std::uint16_t row;
    std::uint16_t col;
  };
  const Case cases[] = {
      {"erase characters", "\x1b[5X", 0, 1},
      {"erase to the line end", "\x1b[K", 0, 9},
      {"erase to the line start", "\x1b[1K", 0, 0},
      {"erase the display", "\x1b[2J", 2, 5},
      {"insert characters", "\x1b[2@", 0, 2},
      {"delete characters", "\x1b[2P", 0, 9},
      {"insert lines", "\x1b[L", 0, 4},
      {"delete lines", "\x1b[M", 2, 0},
      {"a line scrolled in", "\x1b[3;1H\n", 2, 0},
      {"scroll up", "\x1b[S", 2, 3},
  };
  for (const Case& c : cases) {
    TerminalScreen screen(3, 10, 10, TerminalTheme{});
    screen.feed("abcdef\x1b[1;2H\x1b[7;4;1;3;31;44m" + c.input);
    const TerminalCell erased = screen.snapshot().at(c.row, c.col);
    EXPECT_EQ(erased, cell(kDefault, idx(4), false, false, false, false, "")) << c.why;
  }
  // A direct background colour is kept as it is.
  TerminalScreen screen(3, 10, 10, TerminalTheme{});
  screen.feed("abc\x1b[1;1H\x1b[7;48;2;9;8;7mx\x1b[K");
  EXPECT_EQ(screen.snapshot().at(0, 1),
            cell(kDefault, rgb(9, 8, 7), false, false, false, false, ""));
  EXPECT_EQ(screen.snapshot().at(0, 0),
            cell(kDefault, rgb(9, 8, 7), false, false, false, true, "x"));
}

}  // namespace
}  // namespace morv_pty
