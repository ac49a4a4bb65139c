// Screen operations as xterm performs them: wrapping at the right margin,
// tabs, editing, scrolling regions, origin mode, saved cursor, character
// sets, combining characters, repeat; and the reports the program asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator.hpp"
#include "morv_pty/terminal_screen.hpp"
#include "screen_checks.hpp"

namespace morv_pty {
namespace {

using testing::is_consistent;
using testing::row_text;

TEST(TerminalScreenOps, ScreenContentAndCursor) {
  struct Case {
    const char* why;
    std::string input;
    std::vector<std::string> rows;  // the first rows of a 5 x 10 screen
    std::uint16_t cursor_row;
    std::uint16_t cursor_col;
  };
  const std::string lines = "a\r\nb\r\nc\r\nd\r\ne";
  const Case cases[] = {
      {"a full line leaves the cursor on it", "0123456789", {"0123456789", ""}, 0, 9},
      {"the next character wraps", "0123456789a", {"0123456789", "a"}, 1, 1},
      {"CR LF after a full line adds no blank line", "0123456789\r\nb", {"0123456789", "b"}, 1, 1},
      {"erase at the wrap point clears the last column", "0123456789\x1b[K", {"012345678"}, 0, 9},
      {"backspace at the wrap point", "0123456789\bX", {"01234567X9"}, 0, 9},
      {"without autowrap the last column is overwritten",
       "\x1b[?7l0123456789abc",
       {"012345678c", ""},
       0,
       9},
      {"a double-width character that does not fit wraps",
       "012345678\xe4\xb8\xad",
       {"012345678", "\xe4\xb8\xad"},
       1,
       2},
      {"132 columns asked for: the screen is cleared, the margins reset, the cursor home",
       lines + "\x1b[2;4r\x1b[3;5H\x1b[?3hx\x1b[5;1H\ny",
       {"", "", "", "", "y"},
       4,
       1},
      {"80 columns asked for: the same",
       lines + "\x1b[2;4r\x1b[3;5H\x1b[?3lx\x1b[5;1H\ny",
       {"", "", "", "", "y"},
       4,
       1},
      {"without autowrap, an emoji VS16 widens at the margin stays one column",
       "\x1b[?7l.........\xf0\x9f\x8f\xb3\xef\xb8\x8f",
       {".........\xf0\x9f\x8f\xb3\xef\xb8\x8f"},
       0,
       9},
      {"a control sequence inside a joined emoji ends the cluster",
       "\xf0\x9f\x91\xa9\xe2\x80\x8d\x1b[1m\xf0\x9f\x92\xbb",
       {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"},
       0,
       4},
      {"VS16 widens the emoji in insert mode by pushing the rest right",
       "ab\r\x1b[4h\xe2\x9a\xa0\xef\xb8\x8f",
       {"\xe2\x9a\xa0\xef\xb8\x8f"
        "ab"},
       0,
       2},
      {"a skin tone inside a joined emoji gives its two columns back",
       "\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbbx",
       {"\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbbx"},
       0,
       3},
      {"in insert mode a skin tone joined into an emoji pulls the rest back",
       "ab\r\x1b[4h\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbb",
       {"\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbb"
        "ab"},
       0,
       2},
      {"tab stops every eight columns", "a\tb\tc", {"a       bc"}, 0, 9},
      {"tab stops set and cleared", "\x1b[3g\x1b[1;4H\x1bH\r\tx", {"   x"}, 0, 4},
      {"backward tab", "\x1b[1;10H\x1b[Zx", {"        x"}, 0, 9},
      {"insert characters", "abcdef\x1b[1;2H\x1b[2@", {"a  bcdef"}, 0, 1},
      {"delete characters", "abcdef\x1b[1;2H\x1b[2P", {"adef"}, 0, 1},
      {"insert line inside the region",
       lines + "\x1b[2;4r\x1b[2;1H\x1b[L",
       {"a", "", "b", "c", "e"},
       1,
       0},
      {"delete line inside the region",
       lines + "\x1b[2;4r\x1b[2;1H\x1b[M",
       {"a", "c", "d", "", "e"},
       1,
       0},
      {"line feed at the region bottom scrolls the region",
       lines + "\x1b[2;4r\x1b[4;1H\nX",
       {"a", "c", "d", "X", "e"},
       3,
       1},
      {"reverse index at the region top",
       "a\r\nb\r\nc\x1b[2;3r\x1b[2;1H\x1bMX",
       {"a", "X", "b", ""},
       1,
       1},
      {"origin mode confines the cursor",
       "\x1b[2;4r\x1b[?6h\x1b[1;1HX\x1b[10;1HY",
       {"", "X", "", "Y"},
       3,
       1},
      {"cursor up stops at the top margin", "\x1b[3;5r\x1b[4;1H\x1b[10AX", {"", "", "X"}, 2, 1},
      {"saved cursor",
       "ab\x1b"
       "7\x1b[4;4Hc\x1b"
       "8d",
       {"abd", "", "", "   c"},
       0,
       3},
      {"DEC line drawing in G0",
       "\x1b(0lqk\x1b(Bq",
       {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90q"},
       0,
       4},
      {"DEC line drawing in G1 by shift out", "\x1b)0\x0eq\x0fq", {"\xe2\x94\x80q"}, 0, 2},
      {"a combining character joins the one before", "e\xcc\x81x", {"e\xcc\x81x"}, 0, 2},
      {"a combining character at the wrap point joins the last column",
       "012345678e\xcc\x81",
       {"012345678e\xcc\x81", ""},
       0,
       9},
      {"a combining character joins a double-width one",
       "\xe4\xb8\xad\xcc\x81",
       {"\xe4\xb8\xad\xcc\x81"},
       0,
       2},
      {"a combining character with nothing before is dropped",
       "\xcc\x81"
       "a",
       {"a"},
       0,
       1},
      {"repeat", "ab\x1b[3b", {"abbbb"}, 0, 5},
      {"erase above", "aaaaa\r\nbbbbb\r\nccccc\x1b[2;3H\x1b[1J", {"", "   bb", "ccccc"}, 1, 2},
      {"erase to the line start", "abcdef\x1b[1;3H\x1b[1K", {"   def"}, 0, 2},
      {"erase characters", "abcdef\x1b[1;2H\x1b[2X", {"a  def"}, 0, 1},
      {"overwriting half of a double-width character blanks the other",
       "\xe4\xb8\xad\xe6\x96\x87\x1b[1;2Hx",
       {" x\xe6\x96\x87"},
       0,
       2},
      {"scroll up and down", "a\r\nb\r\nc\x1b[S", {"b", "c", ""}, 2, 1},
      {"next line",
       "ab\x1b"
       "Ec",
       {"ab", "c"},
       1,
       1},
      {"absolute and relative positions",
       "\x1b[3Gx\x1b[3dy\x1b[2az\x1b[ew",
       {"  x", "", "   y  z", "       w"},
       3,
       8},
      {"insert mode", "abc\x1b[1;1H\x1b[4hX", {"Xabc"}, 0, 1},
      {"new-line mode", "\x1b[20ha\nb", {"a", "b"}, 1, 1},
      {"full reset",
       "abc\x1b[?1049h\x1b[31m\x1b"
       "cx",
       {"x"},
       0,
       1},
  };
  for (const Case& c : cases) {
    TerminalScreen screen(5, 10, TerminalScreen::kDefaultScrollback, TerminalTheme{});
    screen.feed(c.input);
    const TerminalSnapshot s = screen.snapshot();
    ASSERT_TRUE(is_consistent(s)) << c.why;
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(row_text(s, static_cast<int>(row)), c.rows[row]) << c.why << ", row " << row;
    }
    EXPECT_EQ(s.cursor_row, c.cursor_row) << c.why;
    EXPECT_EQ(s.cursor_col, c.cursor_col) << c.why;
  }
}

TEST(TerminalScreenOps, AlternateScreenModes) {
  struct Case {
    const char* why;
    std::string mode;          // the private mode number
    std::string on_return;     // the main screen's row 0 after leaving
    std::string again;         // the alternate screen's row 0 when entered again
    std::uint16_t cursor_col;  // after leaving
  };
  const Case cases[] = {
      {"47 only switches", "47", "main", "alt", 3},
      {"1047 clears the alternate screen on leaving", "1047", "main", "", 3},
      {"1049 saves the cursor and clears on entering", "1049", "main", "", 4},
  };
  for (const Case& c : cases) {
    TerminalScreen screen(3, 10, 10, TerminalTheme{});
    screen.feed("main\x1b[?" + c.mode + "h\x1b[Halt");
    screen.feed("\x1b[?" + c.mode + "l");
    TerminalSnapshot s = screen.snapshot();
    EXPECT_FALSE(screen.alternate_screen()) << c.why;
    EXPECT_EQ(row_text(s, 0), c.on_return) << c.why;
    EXPECT_EQ(s.cursor_col, c.cursor_col) << c.why;
    screen.feed("\x1b[?" + c.mode + "h");
    EXPECT_EQ(row_text(screen.snapshot(), 0), c.again) << c.why;
  }
}

TEST(TerminalScreenOps, Reports) {
  struct Case {
    const char* why;
    std::string input;
    std::string replies;
  };
  const Case cases[] = {
      {"status", "\x1b[5n", "\x1b[0n"},
      {"cursor position", "\x1b[3;4H\x1b[6n", "\x1b[3;4R"},
      {"cursor position in origin mode is relative to the region",
       "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
      {"extended cursor position", "\x1b[?6n", "\x1b[?1;1R"},
      {"primary device attributes", "\x1b[c\x1b[0c", "\x1b[?1;2c\x1b[?1;2c"},
      {"secondary device attributes", "\x1b[>c", "\x1b[>1;10;0c"},
      {"nothing else answers", "\x1b[=c\x1bP$qm\x1b\\\x1b]4;1;?\x07\x1b[>q\x1b[?u", ""},
  };
  for (const Case& c : cases) {
    TerminalScreen screen(5, 10, TerminalScreen::kDefaultScrollback, TerminalTheme{});
    EXPECT_EQ(screen.feed(c.input), c.replies) << c.why;
  }
}

TEST(TerminalScreenOps, TitleIsKeptBoundedAndNeverShown) {
  Emulator emulator(5, 10, 100, TerminalTheme{});
  std::string replies;
  emulator.feed("\x1b]2;first\x07\x1b]0;caf\xc3\xa9\x1b\\", replies);
  EXPECT_EQ(emulator.title(), "caf\xc3\xa9");
  emulator.feed("\x1b]2;" + std::string(2000, 'x') + "\x07", replies);
  EXPECT_EQ(emulator.title().size(), Emulator::kMaxTitleBytes);
  EXPECT_EQ(row_text(emulator.snapshot(), 0), "");
}

TEST(TerminalScreenOps, ShrinkingDropsBlankLinesBelowTheCursorBeforeHistory) {
  TerminalScreen screen(6, 10, TerminalScreen::kDefaultScrollback, TerminalTheme{});
  screen.feed("a\r\nb\r\nc\r\nd");
  screen.resize(3, 10);  // two blank lines below the cursor go first
  TerminalSnapshot s = screen.snapshot();
  EXPECT_EQ(screen.scrollback_lines(), 1u);
  EXPECT_EQ(row_text(s, 0), "b");
  EXPECT_EQ(row_text(s, 2), "d");
  EXPECT_EQ(s.cursor_row, 2);
  screen.resize(6, 10);
  s = screen.snapshot();
  EXPECT_EQ(row_text(s, 0), "a");
  EXPECT_EQ(s.cursor_row, 3);
}

}  // namespace
}  // namespace morv_pty
