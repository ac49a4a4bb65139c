// The values a snapshot is made of: a cell's text kept in the cell, and
// colours in the screen model's packed form.
#include "morv_pty/terminal_snapshot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morv_pty/terminal_screen.hpp"

namespace morv_pty {
namespace {

// Renditions that differ in any one field, colours at the edges of their
// ranges: each must compare unequal to every other and have a key of its
// own (the painter keys its styles by it and compares cells with `==`), and
// each field must read back as it was set, the others untouched.
TEST(Rendition, KeyAndEqualityTellEveryFieldApart) {
  const CellColor white = RgbColor{255, 255, 255};
  const CellColor last = IndexedColor{255};
  const Rendition base(white, last, Rendition::kAllAttrs);
  std::vector<Rendition> variants = {base, Rendition{}, Rendition(white, {}), Rendition({}, white)};
  for (const CellColor c : {CellColor{}, CellColor(IndexedColor{0}), CellColor(RgbColor{0, 0, 0}),
                            CellColor(RgbColor{255, 255, 254}), last}) {
    Rendition fg = base;
    fg.set_fg(c);
    EXPECT_EQ(fg.fg(), c);
    EXPECT_EQ(fg.bg(), last);
    EXPECT_EQ(fg.attrs(), Rendition::kAllAttrs);
    Rendition bg = base;
    bg.set_bg(c == last ? white : c);
    EXPECT_EQ(bg.fg(), white);
    EXPECT_EQ(bg.attrs(), Rendition::kAllAttrs);
    variants.insert(variants.end(), {fg, bg});
  }
  for (int bit = 0; bit < 7; ++bit) {
    const auto attr = static_cast<Rendition::Attrs>(1 << bit);
    Rendition without = base;
    without.clear(attr);
    EXPECT_FALSE(without.has(attr));
    EXPECT_EQ(without.attrs(), Rendition::kAllAttrs & ~attr);
    EXPECT_EQ(without.fg(), white);
    EXPECT_EQ(without.bg(), last);
    variants.insert(variants.end(), {without, Rendition(white, last, attr)});
  }
  for (std::size_t i = 0; i < variants.size(); ++i) {
    for (std::size_t j = 0; j < variants.size(); ++j) {
      const Rendition& a = variants[i];
      const Rendition& b = variants[j];
      EXPECT_EQ(a == b, i == j) << ::testing::PrintToString(a) << " | "
                                << ::testing::PrintToString(b);
      EXPECT_EQ(a.key() == b.key(), i == j)
          << ::testing::PrintToString(a) << " | " << ::testing::PrintToString(b);
    }
  }
}

TEST(CellText, KeepsWholeCharactersThatFit) {
  const std::string accents = "\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85\xcc\x86\xcc\x87";
  struct Case {
    const char* why;
    std::string given;
    std::string kept;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"one letter", "a", "a"},
      {"a double-width character", "\xe4\xb8\xad", "\xe4\xb8\xad"},
      {"a letter and seven accents fill all 15 bytes", "e" + accents, "e" + accents},
      {"an accent that does not fit whole is left out", "\xe4\xb8\xad" + accents,
       "\xe4\xb8\xad" + accents.substr(0, 12)},
      {"a sequence cut short at the end is left out", "a\xe4\xb8", "a"},
      {"bytes that start no sequence are kept one by one", "\x80\xff", "\x80\xff"},
  };
  for (const Case& c : cases) {
    const CellText text(c.given);
    EXPECT_EQ(text, c.kept) << c.why;
    EXPECT_LE(text.size(), CellText::kCapacity) << c.why;
  }

  CellText appended;
  EXPECT_TRUE(appended.append(U'\u4e2d'));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(appended.append(U'\u0301'));
  // 3 + 12 bytes: one more two-byte accent no longer fits, and a code point
  // past Unicode never does.
  EXPECT_FALSE(appended.append(U'\u0301'));
  EXPECT_FALSE(CellText().append(static_cast<char32_t>(0x110000)));
  EXPECT_EQ(appended.size(), 15u);
}

// A cluster longer than a cell holds is cut nowhere: the snapshot gives its
// whole text, the cell its first characters, and the cells after it are
// untouched. Each row holds two such clusters.
TEST(CellText, LongClustersAreWholeInTheSnapshot) {
  std::string accents;
  for (int i = 0; i < 10; ++i) accents += "\xcc\x81";
  const std::string family =
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80"
      "\x8d\xf0\x9f\x91\xa6";
  struct Case {
    const char* why;
    std::string cluster;
    std::uint16_t next_col;
  };
  const Case cases[] = {
      {"a letter and ten accents (21 bytes)", "e" + accents, 1},
      {"a family of four joined emoji (25 bytes)", family, 2},
      {"people holding hands (18 bytes)",
       "\xf0\x9f\xa7\x91\xe2\x80\x8d\xf0\x9f\xa4\x9d\xe2\x80\x8d\xf0\x9f\xa7\x91", 2},
  };
  for (const Case& c : cases) {
    TerminalScreen screen(2, 12, TerminalScreen::kDefaultScrollback, TerminalTheme{});
    screen.feed(c.cluster + "x" + c.cluster + "y");
    TerminalSnapshot s = screen.snapshot();
    const std::uint16_t second = c.next_col + 1;
    for (std::uint16_t col : {std::uint16_t{0}, second}) {
      EXPECT_EQ(s.text(0, col), c.cluster) << c.why;
      EXPECT_TRUE(s.at(0, col).contents.is_long()) << c.why;
      EXPECT_TRUE(c.cluster.starts_with(s.at(0, col).contents.view())) << c.why;
      EXPECT_FALSE(s.at(0, col).contents.empty()) << c.why;
    }
    EXPECT_EQ(s.text(0, c.next_col), "x") << c.why;
    EXPECT_EQ(s.text(0, second + c.next_col), "y") << c.why;
    EXPECT_EQ(row_text(s, 0), c.cluster + "x" + c.cluster + "y") << c.why;
    // Taken again into the same copy, the long texts are not kept twice.
    const std::size_t held = s.long_texts.size();
    screen.snapshot_into(s);
    EXPECT_EQ(s.long_texts.size(), held) << c.why;
    EXPECT_EQ(s.text(0, second), c.cluster) << c.why;
  }
}

TEST(TerminalSnapshot, TakenIntoAnOldCopyLeavesNothingOfIt) {
  // A copy that held a busy screen of another size, taken again after the
  // screen was cleared and resized, equals a fresh snapshot.
  TerminalScreen screen(3, 8, TerminalScreen::kDefaultScrollback, TerminalTheme{});
  screen.feed("\x1b[1;3;4;7;31;42m\xe4\xb8\xadx\xcc\x81\x1b[38;2;1;2;3mab\x1b[?25l\x1b[?2004h");
  TerminalSnapshot copy;
  screen.snapshot_into(copy);
  ASSERT_TRUE(copy.at(0, 1).wide_continuation);
  ASSERT_TRUE(copy.at(0, 0).rendition.has(Rendition::kBold));

  screen.feed("\x1b[0m\x1b[2J\x1b[Hq\x1b[?25h\x1b[?2004l");
  screen.resize(2, 5);
  screen.snapshot_into(copy);
  const TerminalSnapshot fresh = screen.snapshot();
  EXPECT_EQ(copy.cells, fresh.cells);
  EXPECT_EQ(copy.rows, 2);
  EXPECT_EQ(copy.cols, 5);
  EXPECT_EQ(copy.hide_cursor, fresh.hide_cursor);
  EXPECT_EQ(copy.bracketed_paste, fresh.bracketed_paste);
  EXPECT_EQ(copy.cursor_col, fresh.cursor_col);
  EXPECT_EQ(copy.at(0, 0).contents, "q");
}

TEST(TerminalSnapshot, TakenAgainIntoTheSameCopyFollowsEveryEdit) {
  // The copy leaves the rows it already holds as they are: after each edit,
  // one after another on the same screen, it must equal a fresh snapshot.
  std::string accents;
  for (int i = 0; i < 10; ++i) accents += "\xcc\x81";
  struct Case {
    const char* why;
    std::string bytes;
    std::uint16_t rows = 0, cols = 0;  // a resize after the bytes, when set
  };
  const Case cases[] = {
      {"a letter over a row the copy holds", "\x1b[2;3Hz"},
      {"nothing changed", ""},
      {"a combining mark on a cell written before", "\x1b[2;3H\xcc\x81"},
      {"a row erased", "\x1b[1;1H\x1b[2K"},
      {"the screen below the cursor erased", "\x1b[2;2H\x1b[J"},
      {"a row written for the next two", "\x1b[3;1Habcdef"},
      {"cells inserted", "\x1b[3;2H\x1b[2@"},
      {"cells deleted", "\x1b[3;5H\x1b[P"},
      {"the whole screen scrolled", "\x1b[4;1Hlast\n\nnew"},
      {"a scroll region scrolled", "\x1b[1;1Htop\x1b[2;3r\x1b[3;1Hmid\n\x1b[r"},
      {"a reverse index at the top", "\x1b[1;1H\x1bM"},
      {"lines inserted and deleted", "\x1b[2;1H\x1b[L\x1b[3;1H\x1b[M"},
      {"the alternate screen entered", "\x1b[?1049halt"},
      {"the main screen back", "\x1b[?1049l"},
      {"a cluster too long for a cell, twice", "\x1b[1;1He" + accents + "\x1b[3;1He" + accents},
      {"another row beside the long clusters", "\x1b[2;1Hplain"},
      {"a double-width character cut by an overwrite", "\x1b[4;1H\xe4\xb8\xad\x1b[4;2Hq"},
      {"resized narrower", "", 4, 6},
      {"resized taller and wider", "more", 6, 12},
  };
  TerminalScreen screen(4, 10, TerminalScreen::kDefaultScrollback, TerminalTheme{});
  screen.feed("one\r\ntwo\r\nthree\r\nfour");
  TerminalSnapshot copy;
  screen.snapshot_into(copy);
  for (const Case& c : cases) {
    screen.feed(c.bytes);
    if (c.rows != 0) screen.resize(c.rows, c.cols);
    screen.snapshot_into(copy);
    const TerminalSnapshot fresh = screen.snapshot();
    EXPECT_EQ(copy.cells, fresh.cells) << c.why;
    EXPECT_EQ(copy.long_texts, fresh.long_texts) << c.why;
    for (std::uint16_t row = 0; row < fresh.rows; ++row) {
      EXPECT_EQ(row_text(copy, row), row_text(fresh, row)) << c.why << ", row " << row;
    }
  }
}

TEST(CellColor, KindsAndPackedForm) {
  EXPECT_TRUE(CellColor().is_default());
  EXPECT_EQ(CellColor(IndexedColor{200}).indexed(), IndexedColor{200});
  EXPECT_FALSE(CellColor(IndexedColor{200}).rgb());
  EXPECT_EQ(CellColor(RgbColor{1, 2, 3}).rgb(), (RgbColor{1, 2, 3}));
  EXPECT_FALSE(CellColor(RgbColor{1, 2, 3}).indexed());
  // Index 0 and black are colours of their own, not the default.
  EXPECT_NE(CellColor(IndexedColor{0}), CellColor());
  EXPECT_NE(CellColor(RgbColor{0, 0, 0}), CellColor());
  for (const CellColor c :
       {CellColor(), CellColor(IndexedColor{7}), CellColor(RgbColor{9, 8, 7})}) {
    EXPECT_EQ(CellColor::from_packed(c.packed()), c);
  }
}

}  // namespace
}  // namespace morv_pty
