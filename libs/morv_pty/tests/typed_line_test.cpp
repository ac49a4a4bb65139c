// The typed-line tracker: which key sequences submit a line.
#include "typed_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv_pty {
namespace {

TEST(TypedLineTracker, SubmitsOnlyNonBlankLines) {
  struct Case {
    const char* why;
    std::vector<std::string> calls;  // one write each
    bool submitted;                  // by the last call
    std::string line;                // left afterwards
  };
  const Case cases[] = {
      {"typed, corrected, submitted", {"l", "s", "\x7f", "s", "\r"}, true, ""},
      {"empty line", {"\r"}, false, ""},
      {"only spaces", {"   \r"}, false, ""},
      {"only an ideographic space", {"\xe3\x80\x80\r"}, false, ""},
      {"Ctrl-C clears", {"abc", "\x03", "\r"}, false, ""},
      {"Ctrl-U clears", {"abc\x15\n"}, false, ""},
      {"backspace removes a two-byte character", {"a\xc3\xa9\x08"}, false, "a"},
      {"backspace removes a three-byte character", {"a\xe2\x82\xac\x7f"}, false, "a"},
      {"backspace on an empty line", {"\x7f\x7f"}, false, ""},
      {"a paste keeps its line feeds", {"\x1b[200~a\nb\x1b[201~"}, false, "a\nb"},
      {"the paste is submitted by the next return", {"\x1b[200~a\nb\x1b[201~", "\r"}, true, ""},
      {"up arrow adds nothing", {"\x1b[A"}, false, ""},
      {"delete key adds nothing", {"\x1b[3~"}, false, ""},
      {"application up arrow ends at the O", {"\x1bOA"}, false, "A"},
      {"lone ESC at the end is dropped", {"x\x1b"}, false, "x"},
      {"ESC with digits only skips to the end", {"x\x1b[12;3"}, false, "x"},
      {"paste marker split across calls is no marker", {"\x1b[20", "0~a\rb"}, true, "b"},
      {"tab is ignored", {"\t\r"}, false, ""},
      {"invalid UTF-8 still counts as text", {"\xff\r"}, true, ""},
  };
  for (const Case& c : cases) {
    TypedLineTracker tracker;
    bool submitted = false;
    for (const std::string& call : c.calls) submitted = tracker.feed(call);
    EXPECT_EQ(submitted, c.submitted) << c.why;
    EXPECT_EQ(tracker.line(), c.line) << c.why;
  }
}

}  // namespace
}  // namespace morv_pty
