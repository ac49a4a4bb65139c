#include "morv_core/debug_text.hpp"

#include <gtest/gtest.h>

namespace morv_core {
namespace {

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"main", "\"main\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("x\0y", 3), "\"x\\0y\""},
      {"\x1b[1m\x7f", "\"\\u{1b}[1m\\u{7f}\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // non-ASCII letters stay as they are
  };
  for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.in), c.out) << c.in;
}

TEST(DebugQuoted, ExcerptsCutLongValuesBetweenCharacters) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string head;  // excerpt
    std::string tail;  // excerpt_end
  };
  const std::string e_acute = "\xC3\xA9";
  const Case cases[] = {
      {"abc", 3, "abc", "abc"},
      {"abcd", 3, "abc\u2026", "\u2026bcd"},
      {"", 0, "", ""},
      {"ab", 0, "\u2026", "\u2026"},
      // A two-byte letter is one character and never split.
      {e_acute + e_acute + e_acute, 2, e_acute + e_acute + "\u2026", "\u2026" + e_acute + e_acute},
      // Stray bytes count one each.
      {"\xff\xfe\xfd", 1, "\xff\u2026", "\u2026\xfd"},
      {"a\x80\x80\x80\x80"
       "b",
       2, "a\x80\x80\x80\x80\u2026",
       "\u2026\x80"
       "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(excerpt(c.in, c.max), c.head) << c.in;
    EXPECT_EQ(excerpt_end(c.in, c.max), c.tail) << c.in;
  }
  EXPECT_EQ(debug_quoted_excerpt("a\"b\ncd", 4), "\"a\\\"b\\n\u2026\"");
  EXPECT_EQ(debug_quoted_excerpt("ab", 3), "\"ab\"");
  // The default keeps an error text a few hundred characters long.
  const std::string huge(1'000'000, 'x');
  EXPECT_EQ(excerpt(huge), std::string(kExcerptChars, 'x') + "\u2026");
  EXPECT_EQ(debug_quoted_excerpt(huge).size(), kExcerptChars + 2 + std::string("\u2026").size());
}

}  // namespace
}  // namespace morv_core
