// Character widths against tmux on this machine: every assigned code point
// below U+20000 is printed after a base letter, followed by a cursor-position
// request, in one stream. The column of each answer gives the width; tmux and
// the screen model answer the same stream, so the two lists must agree.
// One exception: tmux takes its widths from the C library, and a character
// newer than the C library's Unicode tables (wcwidth -1: Unicode 15
// additions such as U+1FAE8) gets no column at all there. Programs count
// those with current tables, so the model gives them their Unicode 15 width.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <utf8proc.h>
#include <wchar.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "joined_emoji.hpp"
#include "morv_pty/terminal_screen.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"
#include "tmux_oracle.hpp"

namespace morv_pty {
namespace {

constexpr char32_t kSweepEnd = 0x20000;

std::string utf8(char32_t cp) {
  utf8proc_uint8_t buffer[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buffer);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Printable code points: assigned, not a control (which would move the
// cursor itself) and not a surrogate (which UTF-8 cannot carry).
std::vector<char32_t> swept_code_points() {
  std::vector<char32_t> out;
  for (char32_t cp = 0x20; cp < kSweepEnd; ++cp) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    if (category == UTF8PROC_CATEGORY_CN || category == UTF8PROC_CATEGORY_CC ||
        category == UTF8PROC_CATEGORY_CS) {
      continue;
    }
    out.push_back(cp);
  }
  return out;
}

// The C library's width in a UTF-8 locale, -1 for a character it does not
// know; the process locale stays as it is.
int libc_width(char32_t cp) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  const locale_t old = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(cp));
  uselocale(old);
  return width;
}

std::string sweep_stream(const std::vector<char32_t>& code_points) {
  std::string out;
  for (char32_t cp : code_points) out += "\r\x1b[Ka" + utf8(cp) + "\x1b[6n";
  return out;
}

// The width of each code point from the cursor reports, in order: the base
// letter ends in column 1 (one-based), so the answer's column is 2 + width.
std::vector<int> widths_from_reports(const std::string& replies) {
  std::vector<int> out;
  for (std::size_t at = replies.find("\x1b["); at != std::string::npos;
       at = replies.find("\x1b[", at + 2)) {
    int row = 0;
    int col = 0;
    char final = 0;
    if (std::sscanf(replies.c_str() + at, "\x1b[%d;%d%c", &row, &col, &final) == 3 &&
        final == 'R') {
      out.push_back(col - 2);
    }
  }
  return out;
}

TEST(TerminalWidths, MatchTmuxForEveryAssignedCodePointBelowU20000) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  ASSERT_EQ(libc_width(0x4E2D), 2) << "the C.UTF-8 locale is missing";
  const std::vector<char32_t> code_points = swept_code_points();
  const std::string stream = sweep_stream(code_points);

  TmuxOracle tmux;
  const auto reference = tmux.show(stream, 4, 20);
  ASSERT_TRUE(reference.has_value()) << reference.error();
  const std::vector<int> want = widths_from_reports(reference->replies);
  ASSERT_EQ(want.size(), code_points.size()) << "tmux left cursor requests unanswered";

  TerminalScreen screen(4, 20, TerminalScreen::kDefaultScrollback, {});
  const std::vector<int> got = widths_from_reports(screen.feed(stream));
  ASSERT_EQ(got.size(), code_points.size()) << "the model left cursor requests unanswered";

  // Anchors: the sweep measures what it should (CJK wide, a combining accent
  // zero, a letter one).
  auto index_of = [&](char32_t cp) {
    return static_cast<std::size_t>(std::lower_bound(code_points.begin(), code_points.end(), cp) -
                                    code_points.begin());
  };
  EXPECT_EQ(want[index_of(0x4E2D)], 2);
  EXPECT_EQ(want[index_of(0x0301)], 0);
  EXPECT_EQ(want[index_of(U'x')], 1);

  std::string report;
  int differ = 0;
  int newer = 0;
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    const char32_t cp = code_points[i];
    int expected = want[i];
    if (libc_width(cp) < 0) {
      EXPECT_EQ(want[i], 0) << fmt::format(
          "U+{:04X}: tmux gives a character it does not know a "
          "column; the exception above no longer holds",
          static_cast<std::uint32_t>(cp));
      expected = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
      ++newer;
    }
    if (expected == got[i]) continue;
    if (++differ <= 40) {
      report += fmt::format(
          "  U+{:04X} {}: tmux {}{}, model {}\n", static_cast<std::uint32_t>(cp), utf8(cp), want[i],
          expected == want[i] ? "" : fmt::format(" (Unicode 15: {})", expected), got[i]);
    }
  }
  // The exception stays small: a few hundred characters of Unicode 15.
  EXPECT_LT(newer, 400);
  EXPECT_EQ(differ, 0) << differ << " of " << code_points.size()
                       << " code points have another width than in tmux:\n"
                       << report;
}

// Pi's own width function, from its terminal interface package under the
// node_modules directory MORV_PI_NODE_MODULES names (scripts/agents-smoke's
// scratch directory has one); nothing is downloaded. Empty when node or the
// package is missing.
std::vector<int> pi_widths(const std::vector<std::string>& texts) {
  const char* modules = std::getenv("MORV_PI_NODE_MODULES");
  if (modules == nullptr || std::system("command -v node >/dev/null 2>&1") != 0) return {};
  const std::filesystem::path entry =
      std::filesystem::path(modules) / "@earendil-works/pi-tui/dist/index.js";
  if (!std::filesystem::exists(entry)) return {};
  morv_testing::TempDir dir("morv-pi-width");
  std::string script = "import { visibleWidth } from '" + entry.string() + "';\n";
  for (const std::string& text : texts) {
    script += "console.log(visibleWidth(" + fmt::format("'{}'", text) + "));\n";
  }
  const std::filesystem::path file = dir.path() / "widths.mjs";
  morv_testing::write_file(file, script);
  FILE* node = popen(("node '" + file.string() + "' 2>/dev/null").c_str(), "r");
  if (node == nullptr) return {};
  std::vector<int> out;
  for (int width = 0; std::fscanf(node, "%d", &width) == 1;) out.push_back(width);
  pclose(node);
  return out;
}

TEST(TerminalWidths, JoinedEmojiTakeTheColumnsPiGivesThem) {
  std::vector<std::string> texts;
  for (const JoinedEmoji& e : kJoinedEmoji) texts.push_back(e.text);
  const std::vector<int> pi = pi_widths(texts);
  if (pi.empty()) GTEST_SKIP() << "node or Pi's package (MORV_PI_NODE_MODULES) is missing";
  ASSERT_EQ(pi.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    TerminalScreen screen(2, 20, TerminalScreen::kDefaultScrollback, {});
    screen.feed(texts[i]);
    EXPECT_EQ(screen.snapshot().cursor_col, pi[i]) << kJoinedEmoji[i].name;
  }
}

}  // namespace
}  // namespace morv_pty
