#include "morv_core/utf8.hpp"

#include <gtest/gtest.h>

namespace morv_core {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    const char* why;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain ASCII passes", "abc", "abc"},
      {"valid multi-byte passes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation byte",
       "a\x80"
       "b",
       "a" + kFffd + "b"},
      {"truncated 3-byte sequence is one subpart",
       "\xE2\x82"
       "x",
       kFffd + "x"},
      {"truncated at end of input", "x\xF0\x9F\x98", "x" + kFffd},
      {"overlong encoding: each byte", "\xC0\xAF", kFffd + kFffd},
      {"3-byte overlong: E0 takes only A0..BF next", "\xE0\x9F\xBF", kFffd + kFffd + kFffd},
      {"3-byte overlong of U+0000", "\xE0\x80\x80", kFffd + kFffd + kFffd},
      {"smallest 3-byte form passes", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"surrogate: lead then two continuations", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"invalid lead byte", "\xFF", kFffd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.why;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.why;
  }
}

TEST(AppendUtf8, EncodesEachLengthAndSkipsPastTheLastCodePoint) {
  const struct {
    char32_t cp;
    std::string out;
  } cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, kFffd},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},
  };
  for (const auto& c : cases) {
    std::string out = "<";
    append_utf8(out, c.cp);
    EXPECT_EQ(out, "<" + c.out) << std::hex << static_cast<unsigned>(c.cp);
    if (!c.out.empty()) {
      EXPECT_TRUE(is_valid_utf8(c.out));
    }
  }
}

TEST(TrimWhiteSpace, UsesUnicodeWhiteSpace) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"  a b \t\r\n", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},      // NBSP and ideographic space
      {"\xE2\x80\xA8x\xC2\x85", "x"},      // line separator, NEL
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not White_Space
      {"\x80 ", "\x80"},                   // invalid bytes are kept
      {" \xE2\x80", "\xE2\x80"},           // a broken sequence at the end stays
      {"", ""},
      {" \t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace morv_core
