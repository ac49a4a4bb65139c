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

}  // namespace
}  // namespace morv_core
