// The screen model as the terminal pane sees it.
#include "morv_pty/terminal_screen.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morv_pty {
namespace {

std::string row_text(const TerminalSnapshot& s, int row) {
  std::string out;
  for (int col = 0; col < s.cols; ++col) {
    const TerminalCell& cell = s.at(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
    if (cell.wide_continuation) continue;
    out += cell.contents.empty() ? " " : cell.contents;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TerminalScreen make_screen(std::uint16_t rows = 5, std::uint16_t cols = 20) {
  return TerminalScreen(rows, cols, TerminalScreen::kDefaultScrollback, TerminalTheme{});
}

TEST(TerminalScreen, CellsCarryTextColoursAndAttributes) {
  TerminalScreen screen = make_screen();
  screen.feed("\x1b[1;3;4;7;31;44mA\x1b[0m\x1b[38;5;200;48;2;1;2;3mB\x1b[0mC\xe4\xb8\xad" "e\xcc\x81");
  const TerminalSnapshot s = screen.snapshot();
  ASSERT_EQ(s.rows, 5);
  ASSERT_EQ(s.cols, 20);
  ASSERT_EQ(s.cells.size(), 100u);

  const TerminalCell& a = s.at(0, 0);
  EXPECT_EQ(a.contents, "A");
  EXPECT_EQ(a.fg, CellColor(IndexedColor{1}));
  EXPECT_EQ(a.bg, CellColor(IndexedColor{4}));
  EXPECT_TRUE(a.bold && a.italic && a.underline && a.inverse);
  EXPECT_FALSE(a.dim);

  const TerminalCell& b = s.at(0, 1);
  EXPECT_EQ(b.fg, CellColor(IndexedColor{200}));
  EXPECT_EQ(b.bg, CellColor(RgbColor{1, 2, 3}));
  EXPECT_FALSE(b.bold);

  const TerminalCell& c = s.at(0, 2);
  EXPECT_EQ(c.fg, CellColor(DefaultColor{}));
  EXPECT_EQ(c.bg, CellColor(DefaultColor{}));

  // A double-width character: its text, then an empty continuation cell.
  EXPECT_EQ(s.at(0, 3).contents, "\xe4\xb8\xad");
  EXPECT_FALSE(s.at(0, 3).wide_continuation);
  EXPECT_EQ(s.at(0, 4).contents, "");
  EXPECT_TRUE(s.at(0, 4).wide_continuation);
  // A combining accent stays with its base character.
  EXPECT_EQ(s.at(0, 5).contents, "e\xcc\x81");
  EXPECT_EQ(s.at(0, 6).contents, "");
  EXPECT_FALSE(s.at(0, 6).wide_continuation);

  EXPECT_EQ(s.cursor_row, 0);
  EXPECT_EQ(s.cursor_col, 6);
}

TEST(TerminalScreen, AlternateScreenAndModes) {
  TerminalScreen screen = make_screen();
  screen.feed("main text\r\n$ ");
  screen.feed("\x1b[?1049h\x1b[H\x1b[?25l\x1b[?1h\x1b[?2004hfull screen");
  TerminalSnapshot s = screen.snapshot();
  EXPECT_TRUE(screen.alternate_screen());
  EXPECT_EQ(row_text(s, 0), "full screen");
  EXPECT_EQ(row_text(s, 1), "");
  EXPECT_TRUE(s.hide_cursor);
  EXPECT_TRUE(s.app_cursor);
  EXPECT_TRUE(s.bracketed_paste);

  screen.feed("\x1b[?1049l\x1b[?25h\x1b[?1l\x1b[?2004l");
  s = screen.snapshot();
  EXPECT_FALSE(screen.alternate_screen());
  EXPECT_EQ(row_text(s, 0), "main text");
  EXPECT_EQ(row_text(s, 1), "$");
  EXPECT_EQ(s.cursor_row, 1);
  EXPECT_EQ(s.cursor_col, 2);
  EXPECT_FALSE(s.hide_cursor || s.app_cursor || s.bracketed_paste);
}

TEST(TerminalScreen, ResizeSetsBothScreens) {
  TerminalScreen screen = make_screen(32, 100);
  screen.feed("\x1b[?1049h");
  screen.resize(40, 120);
  TerminalSnapshot s = screen.snapshot();
  EXPECT_EQ(s.rows, 40);
  EXPECT_EQ(s.cols, 120);
  EXPECT_EQ(s.cells.size(), 40u * 120u);
  screen.feed("\x1b[?1049l");
  s = screen.snapshot();
  EXPECT_EQ(s.rows, 40);
  EXPECT_EQ(s.cols, 120);
  EXPECT_EQ(s.cells.size(), 40u * 120u);
}

TEST(TerminalScreen, ScrollbackKeepsLinesAndGivesThemBackWhenTheScreenGrows) {
  TerminalScreen screen = make_screen(3, 10);
  screen.feed("\x1b[32mone\x1b[0m\r\ntwo\r\nthree\r\nfour\r\nfive");
  EXPECT_EQ(screen.scrollback_lines(), 2u);
  EXPECT_EQ(row_text(screen.snapshot(), 0), "three");

  screen.resize(5, 10);
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_EQ(screen.scrollback_lines(), 0u);
  EXPECT_EQ(row_text(s, 0), "one");
  EXPECT_EQ(s.at(0, 0).fg, CellColor(IndexedColor{2}));
  EXPECT_EQ(s.at(0, 5).fg, CellColor(DefaultColor{}));
  EXPECT_EQ(row_text(s, 4), "five");

  // Wide and combining characters and direct colours survive the compact
  // storage.
  TerminalScreen wide = make_screen(2, 10);
  wide.feed("\x1b[38;2;9;8;7m\xe4\xb8\xad\x1b[0me\xcc\x81x\r\nb\r\nc");
  EXPECT_EQ(wide.scrollback_lines(), 1u);
  wide.resize(3, 10);
  const TerminalSnapshot w = wide.snapshot();
  EXPECT_EQ(w.at(0, 0).contents, "\xe4\xb8\xad");
  EXPECT_EQ(w.at(0, 0).fg, CellColor(RgbColor{9, 8, 7}));
  EXPECT_TRUE(w.at(0, 1).wide_continuation);
  EXPECT_EQ(w.at(0, 2).contents, "e\xcc\x81");
  EXPECT_EQ(w.at(0, 3).contents, "x");
  EXPECT_EQ(row_text(w, 2), "c");

  // Bounded: the oldest lines go first.
  TerminalScreen small(2, 10, 3, TerminalTheme{});
  for (int i = 0; i < 20; ++i) small.feed("line\r\n");
  EXPECT_EQ(small.scrollback_lines(), 3u);
}

TEST(TerminalScreen, RepliesComeBackInRequestOrder) {
  TerminalScreen screen = make_screen();
  screen.feed("\x1b[2;3H");
  // Cursor position report, colour query, primary device attributes.
  const std::string replies = screen.feed("\x1b[6n\x1b]11;?\x07\x1b[c");
  const std::string cpr = "\x1b[2;3R";
  const std::string bg = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  ASSERT_EQ(replies.substr(0, cpr.size()), cpr);
  ASSERT_EQ(replies.substr(cpr.size(), bg.size()), bg);
  EXPECT_TRUE(replies.substr(cpr.size() + bg.size()).starts_with("\x1b[?")) << replies;
  EXPECT_EQ(screen.feed("plain"), "");
}

TEST(TerminalScreen, SplitTitleLeavesNoTextBehind) {
  // Regression: the emulator took "ESC ] 1" + "1;? BEL" as OSC 1, and text
  // of a split title could land on the screen.
  TerminalScreen screen = make_screen();
  screen.feed("\x1b]0;a ti");
  screen.feed("tle\x07ok\x1b]1");
  const std::string replies = screen.feed("1;?\x07");
  EXPECT_EQ(row_text(screen.snapshot(), 0), "ok");
  EXPECT_EQ(replies, "\x1b]11;rgb:0000/0000/0000\x1b\\");
}

TEST(TerminalScreen, OneVeryLargeWriteIsTakenWhole) {
  TerminalScreen screen = make_screen(24, 80);
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  screen.feed(big);
  screen.feed("end");
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_EQ(row_text(s, 22), "line 199999");
  EXPECT_EQ(row_text(s, 23), "end");
  EXPECT_EQ(screen.scrollback_lines(), TerminalScreen::kDefaultScrollback);
}

}  // namespace
}  // namespace morv_pty
