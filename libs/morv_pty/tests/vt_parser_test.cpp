// The byte parser: the same actions however the output is split, UTF-8
// errors replaced the recommended way, strings bounded, sequences cancelled
// where the state machine says so.
#include "vt_parser.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv_pty {
namespace {

// Writes every action as text: T[...] for printed text, X(hex) for a
// control, E(...) for an escape, C(...) for a control sequence, O(...) for
// an OSC string.
struct Recorder final : VtHandler {
  std::string log;
  std::string text;
  void flush() {
    if (!text.empty()) log += "T[" + text + "]";
    text.clear();
  }
  void print_ascii(std::string_view run) override { text.append(run); }
  void print(char32_t cp) override { append_utf8(text, cp); }
  void execute(std::uint8_t code) override {
    flush();
    log += fmt::format("X({:02x})", code);
  }
  void esc_dispatch(std::string_view inter, char f) override {
    flush();
    log += fmt::format("E({}{})", inter, f);
  }
  void csi_dispatch(const CsiSequence& s) override {
    flush();
    std::string params;
    for (int i = 0; i < s.params.count; ++i) {
      if (i > 0) params += s.params.sub[static_cast<std::size_t>(i)] ? ":" : ";";
      params += std::to_string(s.params.value[static_cast<std::size_t>(i)]);
    }
    log += fmt::format("C({}{}{}{})", s.marker == 0 ? "" : std::string(1, s.marker), params,
                       s.intermediates, s.final_byte);
  }
  void osc_dispatch(std::string_view body) override {
    flush();
    log += fmt::format("O({})", body);
  }
};

std::string parse(const std::string& input, std::vector<std::size_t> cuts = {}) {
  VtParser parser;
  Recorder r;
  std::size_t from = 0;
  cuts.push_back(input.size());
  for (std::size_t cut : cuts) {
    parser.feed(std::string_view(input).substr(from, cut - from), r);
    from = cut;
  }
  r.flush();
  return r.log;
}

std::string parse_bytewise(const std::string& input) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < input.size(); ++i) cuts.push_back(i);
  return parse(input, cuts);
}

TEST(VtParser, SplittingTheOutputAnywhereChangesNothing) {
  const std::string input =
      "A\x1b]0;my title\x07"
      "B\x1bP+q544e\x1b\\"
      "C\x1b[?1;2004h\xe4\xb8\xad\x1b[38:2::10:20:30m"
      "D\x1b_Gi=31,s=1;AAAA\x1b\\"
      "E\x1b(0q\r\n\xf0\x9f\x9f\xa2";
  const std::string expected =
      "T[A]O(0;my title)T[BC]C(?1;2004h)T[\xe4\xb8\xad]C(38:2:0:10:20:30m)T[DE]E((0)T[q]X(0d)X(0a)"
      "T[\xf0\x9f\x9f\xa2]";
  ASSERT_EQ(parse(input), expected);
  for (std::size_t cut = 1; cut < input.size(); ++cut) {
    EXPECT_EQ(parse(input, {cut}), expected) << "cut at " << cut;
  }
  EXPECT_EQ(parse_bytewise(input), expected);
}

TEST(VtParser, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
  struct Case {
    const char* why;
    std::string input;
    std::string expected;
  };
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  const Case cases[] = {
      {"a cut-off sequence is one subpart",
       "a\xe2\x94"
       "b",
       "T[a" + r + "b]"},
      {"a lone continuation byte", "\x80", "T[" + r + "]"},
      {"an overlong form: each byte", "\xc0\xaf", "T[" + r + r + "]"},
      {"F0 80: 80 cannot follow F0", "\xf0\x80\x80", "T[" + r + r + r + "]"},
      {"a surrogate", "\xed\xa0\x80", "T[" + r + r + r + "]"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "T[" + r + r + r + r + "]"},
      {"bytes never used", "\xfe\xff", "T[" + r + r + "]"},
      {"a start byte cuts the one before", "\xe2\xe2\x82\xac", "T[" + r + "\xe2\x82\xac]"},
      {"an escape cuts a sequence", "\xe2\x94\x1b[m", "T[" + r + "]C(m)"},
      {"a control cuts a sequence", "\xe2\r", "T[" + r + "]X(0d)"},
      {"a four-byte character", "\xf0\x9f\xa7\xa0", "T[\xf0\x9f\xa7\xa0]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.input), c.expected) << c.why;
    EXPECT_EQ(parse_bytewise(c.input), c.expected) << c.why << ", byte by byte";
  }
}

TEST(VtParser, ControlSequenceParameters) {
  struct Case {
    const char* why;
    std::string input;
    std::string expected;
  };
  std::string many = "\x1b[";
  for (int i = 1; i <= 40; ++i) many += std::to_string(i) + ";";
  many += "m";
  std::string first32;
  for (int i = 1; i <= 32; ++i) first32 += (i > 1 ? ";" : "") + std::to_string(i);
  const Case cases[] = {
      {"no parameters", "\x1b[m", "C(m)"},
      {"empty parameters read as 0", "\x1b[;5;m", "C(0;5;0m)"},
      {"sixteen empty parameters", "\x1b[;;;;;;;;;;;;;;;;m",
       "C(0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0m)"},
      {"parameters past the bound are dropped", many, "C(" + first32 + "m)"},
      {"huge values are clamped", "\x1b[99999999A", "C(65535A)"},
      {"colons mark sub-parameters", "\x1b[4:3;38:5:1m", "C(4:3;38:5:1m)"},
      {"private marker and intermediate", "\x1b[?25h\x1b[!p\x1b[>c", "C(?25h)C(!p)C(>c)"},
      {"a marker after a parameter spoils the sequence", "\x1b[1?hX", "T[X]"},
      {"a control inside a sequence is executed", "\x1b[1\r2m", "X(0d)C(12m)"},
      {"CAN and SUB cancel a sequence", "\x1b[31\x18m\x1b[1\x1am", "T[mm]"},
      {"a C1 CSI written in UTF-8",
       "\xc2\x9b"
       "1m",
       "C(1m)"},
      {"escape sequences with intermediates",
       "\x1b#8\x1b(B\x1b"
       "7",
       "E(#8)E((B)E(7)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.input), c.expected) << c.why;
    EXPECT_EQ(parse_bytewise(c.input), c.expected) << c.why << ", byte by byte";
  }
}

TEST(VtParser, StringsAreBoundedAndEndedOrCancelled) {
  struct Case {
    const char* why;
    std::string input;
    std::string expected;
  };
  const std::string huge = "\x1b]0;" + std::string(VtParser::kMaxOscBytes + 10, 'x') + "\x07";
  const std::string image = "\x1b_Gf=100;" + std::string(100000, 'A') + "\x1b\\";
  const Case cases[] = {
      {"BEL ends an OSC",
       "\x1b]2;t\x07"
       "a",
       "O(2;t)T[a]"},
      {"ST ends an OSC",
       "\x1b]2;t\x1b\\"
       "a",
       "O(2;t)T[a]"},
      {"UTF-8 inside a title", "\x1b]2;\xe2\x82\xac\x07", "O(2;\xe2\x82\xac)"},
      {"an oversized OSC is dropped up to its end", huge + "after", "T[after]"},
      {"an escape inside a string cancels it and counts", "\x1b]0;abc\x1b[1mZ", "C(1m)T[Z]"},
      {"CAN cancels a string", "\x1b]0;abc\x18Z", "T[Z]"},
      {"DCS, SOS, PM and APC bodies show nothing",
       "\x1bP1$qm\x1b\\\x1bXs\x1b\\\x1b^p\x1b\\\x1b_a\x1b\\Z", "T[Z]"},
      {"a long APC image is skipped", image + "Z", "T[Z]"},
      {"BEL does not end an APC",
       "\x1b_a\x07"
       "b\x1b\\Z",
       "T[Z]"},
      {"a lone ESC waits for the next byte", "abc\x1b", "T[abc]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.input), c.expected) << c.why;
    EXPECT_EQ(parse_bytewise(c.input), c.expected) << c.why << ", byte by byte";
  }
  EXPECT_EQ(parse("abc\x1b", {4}), "T[abc]");
  EXPECT_EQ(parse("abc\x1b[31mX", {4}), "T[abc]C(31m)T[X]");
}

}  // namespace
}  // namespace morv_pty
