// Column widths of characters where the Unicode tables and the C library
// that terminal programs count with disagree, and the common cases.
#include "char_width.hpp"

#include <gtest/gtest.h>

namespace morv_pty {
namespace {

TEST(CharWidth, FollowsTheCLibraryWhereItKnowsTheCharacter) {
  struct Case {
    const char* why;
    char32_t cp;
    int width;
  };
  const Case cases[] = {
      {"ASCII", U'a', 1},
      {"CJK", 0x4E2D, 2},
      {"emoji of Unicode 9 and later", 0x1F7E2, 2},
      {"check mark emoji", 0x2705, 2},
      {"warning sign has text presentation", 0x26A0, 1},
      {"box drawing", 0x2500, 1},
      {"a combining accent", 0x0301, 0},
      {"zero-width space", 0x200B, 0},
      {"a spacing combining mark takes a column", 0x0903, 1},
      {"a prepended concatenation mark takes a column", 0x0600, 1},
      {"a Hangul medial vowel joins the syllable", 0x1160, 0},
      {"a Hangul final consonant of the extension block", 0xD7CB, 0},
      {"circled numbers on black squares are wide", 0x3248, 2},
      {"hexagram symbols are wide", 0x4DC0, 2},
      {"a Unicode 15 emoji the C library does not know", 0x1FAE8, 2},
      {"replacement character", 0xFFFD, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(char_width(c.cp), c.width) << c.why;
}

}  // namespace
}  // namespace morv_pty
