// Program output that has crashed or frozen a terminal screen model: each
// must leave a working, consistent screen.
#include <gtest/gtest.h>

#include <string>

#include "morv_pty/terminal_screen.hpp"
#include "screen_checks.hpp"

namespace morv_pty {
namespace {

using testing::is_consistent;
using testing::row_text;

TerminalScreen make_screen(std::uint16_t rows, std::uint16_t cols) {
  return TerminalScreen(rows, cols, TerminalScreen::kDefaultScrollback, TerminalTheme{});
}

TEST(TerminalScreenRegression, SequencesWithManyParameters) {
  // As `cat` of a binary file prints them.
  const std::string cases[] = {
      "\x1b[" + std::string(16, ';') + "m",   "\x1b[" + std::string(1000, ';') + "m",
      "\x1b[" + std::string(1000, ':') + "m", "\x1b[38" + std::string(40, ':') + "m",
      "\x1b[" + std::string(200, '9') + "H",  "\x1b[?" + std::string(100, ';') + "h",
  };
  for (const std::string& seq : cases) {
    TerminalScreen screen = make_screen(5, 20);
    screen.feed("\x1b[31ma" + seq + "b");
    const TerminalSnapshot s = screen.snapshot();
    EXPECT_TRUE(is_consistent(s)) << seq.size();
    EXPECT_EQ(s.at(0, 0).contents, "a");
  }
  // Sixteen empty parameters are sixteen resets.
  TerminalScreen screen = make_screen(5, 20);
  screen.feed("\x1b[1;31m\x1b[" + std::string(16, ';') + "mb");
  TerminalCell plain;
  plain.contents = "b";
  EXPECT_EQ(screen.snapshot().at(0, 0), plain);
}

TEST(TerminalScreenRegression, RepeatBeforeAnyCharacterReturns) {
  TerminalScreen screen = make_screen(5, 20);
  screen.feed("\x1b[b\x1b[65535b");
  EXPECT_EQ(row_text(screen.snapshot(), 0), "");
  screen.feed("x\x1b[3b");
  EXPECT_EQ(row_text(screen.snapshot(), 0), "xxxx");
  // A huge count on a small screen ends too, leaving the screen full.
  screen.feed("\x1b[65535b");
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_TRUE(is_consistent(s));
  EXPECT_EQ(row_text(s, 3), std::string(20, 'x'));
}

TEST(TerminalScreenRegression, CursorAndModesSurviveAShrinkingScreen) {
  struct Case {
    const char* why;
    std::string before;
    std::uint16_t rows;
    std::uint16_t cols;
    std::string after;
  };
  const Case cases[] = {
      {"insert mode, alignment pattern, narrower", "\x1b[4h\x1b#8", 10, 40, "m"},
      {"cursor restored on the last row, one row less",
       "\x1b[24Hx\x1b"
       "8",
       23, 80, "\x1b[K"},
      {"cursor saved on the last row, restored after",
       "\x1b[24;80H\x1b"
       "7x",
       23, 40,
       "\x1b"
       "8\x1b[K"},
      {"saved on the main screen, restored after the alternate", "\x1b[24;80H\x1b[?1049h", 5, 5,
       "\x1b[?1049l\x1b[K\x1b[@x"},
      {"scrolling region beyond the new bottom", "\x1b[5;24r\x1b[24H", 3, 80, "\n\n\x1b[L\x1b[M"},
      {"pending wrap at the old right margin", "\x1b[1;80Hx", 24, 10, "\x1b[Ky"},
  };
  for (const Case& c : cases) {
    TerminalScreen screen = make_screen(24, 80);
    screen.feed(c.before);
    screen.resize(c.rows, c.cols);
    screen.feed(c.after);
    const TerminalSnapshot s = screen.snapshot();
    EXPECT_EQ(s.rows, c.rows) << c.why;
    EXPECT_EQ(s.cols, c.cols) << c.why;
    EXPECT_TRUE(is_consistent(s)) << c.why;
  }
  // The first case keeps inserting: the new character pushes the pattern.
  TerminalScreen screen = make_screen(24, 80);
  screen.feed("\x1b[4h\x1b#8");
  screen.resize(10, 40);
  screen.feed("m");
  EXPECT_EQ(row_text(screen.snapshot(), 0), "m" + std::string(39, 'E'));
}

TEST(TerminalScreenRegression, DoubleWidthCharacterOnAOneColumnScreen) {
  TerminalScreen screen = make_screen(3, 1);
  screen.feed(
      "\xe4\xb8\xad"
      "a\xf0\x9f\x9f\xa2\r\n\x1b[?7l\xe4\xb8\xad\x1b[2b");
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_TRUE(is_consistent(s));
  EXPECT_EQ(row_text(s, 0), "a");
}

TEST(TerminalScreenRegression, ScrollbackLineWithADoubleWidthCharacterAtTheNewLastColumn) {
  TerminalScreen screen = make_screen(2, 10);
  screen.feed("12345678\xe4\xb8\xad\r\nb\r\nc");
  ASSERT_EQ(screen.scrollback_lines(), 1u);
  // The line comes back, then is rewrapped one column narrower: its first
  // row goes back to the scrollback, as the last rows are what shows.
  screen.resize(4, 9);
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_TRUE(is_consistent(s));
  EXPECT_EQ(row_text(s, 0), "\xe4\xb8\xad");
  EXPECT_EQ(row_text(s, 2), "c");
  EXPECT_EQ(screen.scrollback_lines(), 1u);

  // With a combining mark the double-width character comes back whole too.
  TerminalScreen marked = make_screen(2, 4);
  marked.feed("\xf0\x9f\x9f\xa2\xcc\x81x\r\nb\r\nc");
  marked.resize(3, 4);
  const TerminalSnapshot m = marked.snapshot();
  EXPECT_TRUE(is_consistent(m));
  EXPECT_EQ(m.at(0, 0).contents, "\xf0\x9f\x9f\xa2\xcc\x81");
  EXPECT_TRUE(m.at(0, 1).wide_continuation);
  EXPECT_EQ(m.at(0, 2).contents, "x");
}

TEST(TerminalScreenRegression, ResizeWithACursorSavedOffTheNarrowerScreen) {
  // The main screen's cursor is saved at column 15, the screen narrowed to
  // 10, then narrowed again while the alternate screen is in use: the
  // rewrapping starts from a saved cursor past the margin.
  TerminalScreen screen = make_screen(3, 20);
  screen.feed(std::string(15, 's') +
              "\x1b"
              "7");
  screen.resize(3, 10);
  screen.feed("\x1b[?47halt");
  screen.resize(3, 8);
  EXPECT_TRUE(is_consistent(screen.snapshot()));
  screen.feed(
      "\x1b[?47l\x1b"
      "8x");
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_TRUE(is_consistent(s));
  // The saved cursor, past the text, was taken to the end of its line's
  // text and moved with it: the seven s on the screen, the first eight in
  // the scrollback.
  EXPECT_EQ(row_text(s, s.cursor_row), "sssssssx");
  EXPECT_EQ(screen.scrollback_lines(), 1u);
}

}  // namespace
}  // namespace morv_pty
