// The screen model as the terminal pane sees it.
#include "morv_pty/terminal_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "joined_emoji.hpp"
#include "morv_testing/snapshot_text.hpp"

namespace morv_pty {
namespace {

using morv_testing::row_text;

TerminalScreen make_screen(std::uint16_t rows = 5, std::uint16_t cols = 20) {
  return TerminalScreen(rows, cols, TerminalScreen::kDefaultScrollback, TerminalTheme{});
}

// Feeds `input` split at every position in `cuts`; returns all replies.
std::string feed_split(TerminalScreen& screen, const std::string& input,
                       std::vector<std::size_t> cuts) {
  std::string replies;
  std::size_t from = 0;
  cuts.push_back(input.size());
  for (std::size_t cut : cuts) {
    replies += screen.feed(std::string_view(input).substr(from, cut - from));
    from = cut;
  }
  return replies;
}

TEST(TerminalScreen, CellsCarryTextColoursAndAttributes) {
  TerminalScreen screen = make_screen();
  screen.feed(
      "\x1b[1;3;4;7;31;44mA\x1b[0m\x1b[38;5;200;48;2;1;2;3mB\x1b[0mC\xe4\xb8\xad"
      "e\xcc\x81");
  const TerminalSnapshot s = screen.snapshot();
  ASSERT_EQ(s.rows, 5);
  ASSERT_EQ(s.cols, 20);
  ASSERT_EQ(s.cells.size(), 100u);

  const TerminalCell& a = s.at(0, 0);
  EXPECT_EQ(a.contents, "A");
  EXPECT_EQ(a.rendition.fg(), CellColor(IndexedColor{1}));
  EXPECT_EQ(a.rendition.bg(), CellColor(IndexedColor{4}));
  EXPECT_TRUE(a.rendition.has(Rendition::kBold) && a.rendition.has(Rendition::kItalic) &&
              a.rendition.has(Rendition::kUnderline) && a.rendition.has(Rendition::kInverse));
  EXPECT_FALSE(a.rendition.has(Rendition::kDim));

  const TerminalCell& b = s.at(0, 1);
  EXPECT_EQ(b.rendition.fg(), CellColor(IndexedColor{200}));
  EXPECT_EQ(b.rendition.bg(), CellColor(RgbColor{1, 2, 3}));
  EXPECT_FALSE(b.rendition.has(Rendition::kBold));

  const TerminalCell& c = s.at(0, 2);
  EXPECT_EQ(c.rendition.fg(), CellColor(DefaultColor{}));
  EXPECT_EQ(c.rendition.bg(), CellColor(DefaultColor{}));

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
  screen.feed("\x1b[?1049h\x1b[H\x1b[?25l\x1b[?1h\x1b[?2004h\x1b[?5hfull screen");
  TerminalSnapshot s = screen.snapshot();
  EXPECT_TRUE(screen.alternate_screen());
  EXPECT_EQ(row_text(s, 0), "full screen");
  EXPECT_EQ(row_text(s, 1), "");
  EXPECT_TRUE(s.hide_cursor);
  EXPECT_TRUE(s.app_cursor);
  EXPECT_TRUE(s.bracketed_paste);
  EXPECT_TRUE(s.reverse_video);

  screen.feed("\x1b[?1049l\x1b[?25h\x1b[?1l\x1b[?2004l\x1b[?5l");
  s = screen.snapshot();
  EXPECT_FALSE(screen.alternate_screen());
  EXPECT_EQ(row_text(s, 0), "main text");
  EXPECT_EQ(row_text(s, 1), "$");
  EXPECT_EQ(s.cursor_row, 1);
  EXPECT_EQ(s.cursor_col, 2);
  EXPECT_FALSE(s.hide_cursor || s.app_cursor || s.bracketed_paste || s.reverse_video);

  // A visual bell: reverse video for a moment; a full reset also ends it.
  screen.feed("\x1b[?5h");
  EXPECT_TRUE(screen.snapshot().reverse_video);
  screen.feed(
      "\x1b"
      "c");
  EXPECT_FALSE(screen.snapshot().reverse_video);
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
  EXPECT_EQ(s.at(0, 0).rendition.fg(), CellColor(IndexedColor{2}));
  EXPECT_EQ(s.at(0, 5).rendition.fg(), CellColor(DefaultColor{}));
  EXPECT_EQ(row_text(s, 4), "five");

  // Wide and combining characters and direct colours survive the compact
  // storage.
  TerminalScreen wide = make_screen(2, 10);
  wide.feed("\x1b[38;2;9;8;7m\xe4\xb8\xad\x1b[0me\xcc\x81x\r\nb\r\nc");
  EXPECT_EQ(wide.scrollback_lines(), 1u);
  wide.resize(3, 10);
  const TerminalSnapshot w = wide.snapshot();
  EXPECT_EQ(w.at(0, 0).contents, "\xe4\xb8\xad");
  EXPECT_EQ(w.at(0, 0).rendition.fg(), CellColor(RgbColor{9, 8, 7}));
  EXPECT_TRUE(w.at(0, 1).wide_continuation);
  EXPECT_EQ(w.at(0, 2).contents, "e\xcc\x81");
  EXPECT_EQ(w.at(0, 3).contents, "x");
  EXPECT_EQ(row_text(w, 2), "c");

  // A long emoji cluster comes back whole, and stays whole when its line
  // is rewrapped.
  const std::string family = kJoinedEmoji[1].text;
  TerminalScreen joined = make_screen(2, 6);
  joined.feed("ab" + family + "x\r\nb\r\nc");
  joined.resize(3, 6);
  EXPECT_EQ(joined.snapshot().text(0, 2), family);
  joined.resize(3, 5);
  EXPECT_EQ(joined.snapshot().text(0, 2), family);
  EXPECT_EQ(joined.snapshot().at(0, 4).contents, "x");

  // Blanks erased with a colour after the text come back with their
  // colour, and still no part of the text: a narrower screen keeps the
  // line on one row.
  TerminalScreen coloured = make_screen(2, 10);
  coloured.feed("\x1b[44mab\x1b[K\x1b[m\r\nb\r\nc");
  coloured.resize(3, 10);
  EXPECT_EQ(coloured.snapshot().at(0, 9).rendition.bg(), CellColor(IndexedColor{4}));
  coloured.resize(3, 5);
  const TerminalSnapshot c = coloured.snapshot();
  EXPECT_EQ(row_text(c, 0), "ab");
  EXPECT_EQ(c.at(0, 4).rendition.bg(), CellColor(IndexedColor{4}));
  EXPECT_EQ(row_text(c, 2), "c");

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

TEST(TerminalScreen, ColourQueriesAreAnsweredHoweverSplit) {
  const std::string fg = "\x1b]10;rgb:d8d8/dddd/e5e5\x1b\\";
  const std::string bg = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  const std::string cursor = "\x1b]12;rgb:7272/b7b7/f2f2\x1b\\";
  struct Case {
    const char* why;
    std::string input;
    std::vector<std::size_t> cuts;
    std::string replies;
    std::string text;  // what row 0 shows afterwards
  };
  const Case cases[] = {
      {"BEL-terminated background query", "\x1b]11;?\x07", {}, bg, ""},
      {"ST-terminated background query", "\x1b]11;?\x1b\\", {}, bg, ""},
      {"split after the semicolon", "\x1b]11;?\x07", {5}, bg, ""},
      {"split after the ESC", "ab\x1b]10;?\x07", {3}, fg, "ab"},
      {"split inside the terminator", "\x1b]12;?\x1b\\", {7}, cursor, ""},
      {"split at every byte", "x\x1b]11;?\x1b\\y", {1, 2, 3, 4, 5, 6, 7, 8, 9}, bg, "xy"},
      {"two queries in one chunk keep their order", "\x1b]10;?\x07\x1b]11;?\x07", {}, fg + bg, ""},
      {"palette query is not ours", "\x1b]4;1;?\x07", {}, "", ""},
      {"query 13 is not ours", "\x1b]13;?\x07", {}, "", ""},
      {"a title is not a query", "\x1b]0;11;?\x07", {}, "", ""},
      {"a DCS is not a query", "\x1bP11;?\x1b\\", {}, "", ""},
  };
  for (const Case& c : cases) {
    TerminalScreen screen = make_screen();
    EXPECT_EQ(feed_split(screen, c.input, c.cuts), c.replies) << c.why;
    EXPECT_EQ(row_text(screen.snapshot(), 0), c.text) << c.why;
  }
}

TEST(TerminalScreen, FollowsApplicationCursorAndBracketedPaste) {
  struct Case {
    const char* why;
    std::string input;
    std::vector<std::size_t> cuts;
    bool app_cursor;
    bool bracketed_paste;
  };
  const Case cases[] = {
      {"both set in one sequence", "\x1b[?1;2004h", {}, true, true},
      {"set split inside the parameters",
       "\x1b[?20"
       "04h\x1b[?1h",
       {5},
       true,
       true},
      {"set split after the ESC", "\x1b[?2004h", {1}, false, true},
      {"set then reset", "\x1b[?1h\x1b[?2004h\x1b[?1l", {}, false, true},
      {"a non-private mode 1 is not cursor keys", "\x1b[1h", {}, false, false},
      {"full reset clears both",
       "\x1b[?1;2004h\x1b"
       "c",
       {11},
       false,
       false},
      {"soft reset clears cursor keys", "\x1b[?1;2004h\x1b[!p", {}, false, true},
      {"mode 12 is not mode 1", "\x1b[?12h", {}, false, false},
      {"inside a DCS it means nothing", "\x1bP[?1h\x1b\\", {}, false, false},
      {"an ESC [ inside a title cancels it and counts", "\x1b]0;\x1b[?1h\x07", {}, true, false},
  };
  for (const Case& c : cases) {
    TerminalScreen screen = make_screen();
    feed_split(screen, c.input, c.cuts);
    const TerminalSnapshot s = screen.snapshot();
    EXPECT_EQ(s.app_cursor, c.app_cursor) << c.why;
    EXPECT_EQ(s.bracketed_paste, c.bracketed_paste) << c.why;
  }
}

TEST(TerminalScreen, CharactersSplitBetweenReadsArriveWhole) {
  TerminalScreen screen = make_screen();
  screen.feed("a\xe2");
  screen.feed(
      "\x94\x80"
      "b");
  EXPECT_EQ(row_text(screen.snapshot(), 0),
            "a\xe2\x94\x80"
            "b");

  // Box lines and CJK of a few kilobytes, read in pieces of every size.
  std::string text;
  while (text.size() < 4800) {
    text += "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe4\xb8\xad\xe6\x96\x87\xe2\x94\x90 ";
    text += "\x1b[38:2::1:2:3m\xf0\x9f\x9f\xa2\x1b[m e\xcc\x81\r\n";
  }
  TerminalScreen whole(24, 80, 100, TerminalTheme{});
  whole.feed(text);
  const TerminalSnapshot expected = whole.snapshot();
  for (std::size_t piece : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 4096u}) {
    TerminalScreen split(24, 80, 100, TerminalTheme{});
    for (std::size_t at = 0; at < text.size(); at += piece)
      split.feed(std::string_view(text).substr(at, piece));
    const TerminalSnapshot got = split.snapshot();
    EXPECT_EQ(got.cells, expected.cells) << "pieces of " << piece;
    EXPECT_EQ(got.cursor_row, expected.cursor_row) << "pieces of " << piece;
  }
}

TEST(TerminalScreen, ApplicationAndPrivacyStringsShowNothing) {
  // An image-support probe, a privacy message and a start-of-string body.
  TerminalScreen screen = make_screen();
  const std::string replies =
      screen.feed("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b^secret\x1b\\\x1bXsos\x1b\\ok");
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_EQ(row_text(s, 0), "ok");
  EXPECT_EQ(s.cursor_col, 2);
  EXPECT_EQ(replies, "");
}

TEST(TerminalScreen, OneVeryLargeWriteIsTakenWhole) {
  TerminalScreen screen = make_screen(24, 80);
  std::string big;
  for (int i = 0; i < 200000; ++i)
    big += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  screen.feed(big);
  screen.feed("end");
  const TerminalSnapshot s = screen.snapshot();
  EXPECT_EQ(row_text(s, 22), "line 199999");
  EXPECT_EQ(row_text(s, 23), "end");
  EXPECT_EQ(screen.scrollback_lines(), TerminalScreen::kDefaultScrollback);
}

}  // namespace
}  // namespace morv_pty
