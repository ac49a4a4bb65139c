// The scanner in front of the emulator: strings reach it whole however the
// reads split them, colour queries are answered once, and the two modes the
// emulator does not report are followed across splits.
#include "escape_scanner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv_pty {
namespace {

struct Recorder final : EscapeScanner::Sink {
  std::string passed;                // everything handed on, in order
  std::vector<std::string> strings;  // the whole strings
  std::vector<int> queries;
  void pass(std::string_view b) override { passed.append(b); }
  void pass_string(std::string_view b) override {
    passed.append(b);
    strings.emplace_back(b);
  }
  void colour_query(int n) override { queries.push_back(n); }
};

// Feeds `input` split at every position in `cuts`.
Recorder scan_split(const std::string& input, std::vector<std::size_t> cuts) {
  EscapeScanner scanner;
  Recorder r;
  std::size_t from = 0;
  cuts.push_back(input.size());
  for (std::size_t cut : cuts) {
    scanner.scan(std::string_view(input).substr(from, cut - from), r);
    from = cut;
  }
  return r;
}

TEST(EscapeScanner, ColourQueriesAreAnsweredHoweverSplit) {
  struct Case {
    const char* why;
    std::string input;
    std::vector<std::size_t> cuts;
    std::vector<int> queries;
  };
  const Case cases[] = {
      {"BEL-terminated background query", "\x1b]11;?\x07", {}, {11}},
      {"ST-terminated background query", "\x1b]11;?\x1b\\", {}, {11}},
      {"split after the semicolon", "\x1b]11;?\x07", {5}, {11}},
      {"split after the ESC", "ab\x1b]10;?\x07", {3}, {10}},
      {"split inside the terminator", "\x1b]12;?\x1b\\", {7}, {12}},
      {"split at every byte", "x\x1b]11;?\x1b\\y", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {11}},
      {"two queries in one chunk keep their order", "\x1b]10;?\x07\x1b]11;?\x07", {}, {10, 11}},
      {"palette query is not ours", "\x1b]4;1;?\x07", {}, {}},
      {"query 13 is not ours", "\x1b]13;?\x07", {}, {}},
      {"a title is not a query", "\x1b]0;11;?\x07", {}, {}},
      {"a DCS is not a query", "\x1bP11;?\x1b\\", {}, {}},
  };
  for (const Case& c : cases) {
    const Recorder r = scan_split(c.input, c.cuts);
    EXPECT_EQ(r.queries, c.queries) << c.why;
    EXPECT_EQ(r.passed, c.input) << c.why << ": every byte still reaches the emulator";
  }
}

TEST(EscapeScanner, StringsReachTheEmulatorInOnePiece) {
  const std::string input = "A\x1b]0;my title\x07" "B\x1bP+q544e\x1b\\C";
  for (std::size_t cut = 1; cut < input.size(); ++cut) {
    const Recorder r = scan_split(input, {cut});
    EXPECT_EQ(r.passed, input) << "cut " << cut;
    ASSERT_EQ(r.strings.size(), 2u) << "cut " << cut;
    EXPECT_EQ(r.strings[0], "\x1b]0;my title\x07") << "cut " << cut;
    EXPECT_EQ(r.strings[1], "\x1bP+q544e\x1b\\") << "cut " << cut;
  }
}

TEST(EscapeScanner, OversizedAndCancelledStringsAreDropped) {
  // An unbounded string would hold back output for ever; past the bound it
  // is dropped up to its terminator and the text after it still flows.
  const std::string huge = "\x1b]0;" + std::string(EscapeScanner::kMaxStringBytes + 10, 'x') + "\x07";
  Recorder r = scan_split(huge + "after", {100, 4110});
  EXPECT_EQ(r.passed, "after");
  EXPECT_TRUE(r.strings.empty());

  // ESC followed by anything but a backslash cancels the string and starts
  // a new sequence, which is passed on.
  r = scan_split("\x1b]0;abc\x1b[1mZ", {6});
  EXPECT_EQ(r.passed, "\x1b[1mZ");
  EXPECT_TRUE(r.strings.empty());
}

TEST(EscapeScanner, LoneEscapeAtTheEndIsHeldUntilTheNextByte) {
  EscapeScanner scanner;
  Recorder r;
  scanner.scan("abc\x1b", r);
  EXPECT_EQ(r.passed, "abc");
  scanner.scan("[31mX", r);
  EXPECT_EQ(r.passed, "abc\x1b[31mX");
}

TEST(EscapeScanner, FollowsApplicationCursorAndBracketedPaste) {
  struct Case {
    const char* why;
    std::string input;
    std::vector<std::size_t> cuts;
    bool app_cursor;
    bool bracketed_paste;
  };
  const Case cases[] = {
      {"both set in one sequence", "\x1b[?1;2004h", {}, true, true},
      {"set split inside the parameters", "\x1b[?20" "04h\x1b[?1h", {5}, true, true},
      {"set split after the ESC", "\x1b[?2004h", {1}, false, true},
      {"set then reset", "\x1b[?1h\x1b[?2004h\x1b[?1l", {}, false, true},
      {"a non-private mode 1 is not cursor keys", "\x1b[1h", {}, false, false},
      {"full reset clears both", "\x1b[?1;2004h\x1b" "c", {11}, false, false},
      {"soft reset clears cursor keys", "\x1b[?1;2004h\x1b[!p", {}, false, true},
      {"mode 12 is not mode 1", "\x1b[?12h", {}, false, false},
      {"inside a DCS it means nothing", "\x1bP[?1h\x1b\\", {}, false, false},
      {"an ESC [ inside a title cancels it and counts", "\x1b]0;\x1b[?1h\x07", {}, true, false},
  };
  for (const Case& c : cases) {
    EscapeScanner scanner;
    Recorder r;
    std::size_t from = 0;
    std::vector<std::size_t> cuts = c.cuts;
    cuts.push_back(c.input.size());
    for (std::size_t cut : cuts) {
      scanner.scan(std::string_view(c.input).substr(from, cut - from), r);
      from = cut;
    }
    EXPECT_EQ(scanner.app_cursor(), c.app_cursor) << c.why;
    EXPECT_EQ(scanner.bracketed_paste(), c.bracketed_paste) << c.why;
  }
}

}  // namespace
}  // namespace morv_pty
