// The environment of a new session and the colours derived from the theme.
#include "spawn_environment.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "morv_pty/terminal_theme.hpp"

namespace morv_pty {
namespace {

TEST(SpawnEnvironment, TerminalVariablesWinAndOuterTerminalVariablesGo) {
  const std::vector<std::string> inherited = {
      "HOME=/home/u",       "TERM=screen",        "NO_COLOR=1", "ITERM_PROFILE=Default",
      "LC_TERMINAL=iTerm2", "TERM_SESSION_ID=w0", "PATH=/bin",  "KEEP=me"};
  const std::unordered_map<std::string, std::string> additions = {
      {"TERM", "dumb"},          {"NO_COLOR", "1"},       {"LC_TERMINAL_VERSION", "3"},
      {"ITERM_SESSION_ID", "x"}, {"MORV_WORKTREE", "/w"}, {"PATH", "/opt/bin:/bin"},
      {"COLORTERM", "no"}};
  const auto env = spawn_environment(inherited, additions, TerminalTheme{});

  struct Expect {
    const char* name;
    const char* value;  // empty: absent
  };
  const Expect expected[] = {
      {"TERM", "xterm-256color"},
      {"COLORTERM", "truecolor"},
      {"COLORFGBG", "15;0"},
      {"TERM_PROGRAM", "Morv"},
      {"TERM_PROGRAM_VERSION", "0.2.0"},
      {"HOME", "/home/u"},
      {"KEEP", "me"},
      {"MORV_WORKTREE", "/w"},
      {"PATH", "/opt/bin:/bin"},
      {"NO_COLOR", ""},
      {"ITERM_PROFILE", ""},
      {"ITERM_SESSION_ID", ""},
      {"LC_TERMINAL", ""},
      {"LC_TERMINAL_VERSION", ""},
      {"TERM_SESSION_ID", ""},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(environment_value(env, e.name), e.value) << e.name;
  }
  // One entry per name.
  for (const char* name : {"TERM", "PATH", "COLORTERM"}) {
    EXPECT_EQ(
        std::count_if(env.begin(), env.end(),
                      [&](const std::string& s) { return s.starts_with(std::string(name) + "="); }),
        1)
        << name;
  }
}

TEST(TerminalTheme, ColorfgbgFollowsTheBackgroundBrightness) {
  struct Case {
    RgbColor background;
    const char* value;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00}, "15;0"},
      {{0xFF, 0xFF, 0xFF}, "0;15"},
      {{0x80, 0x80, 0x80}, "0;15"},  // 125: the division is by 1024
      {{0x7F, 0x7F, 0x7F}, "15;0"},  // 124
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colorfgbg(c.background), c.value)
        << int(c.background.r) << "," << int(c.background.g) << "," << int(c.background.b);
  }
}

TEST(TerminalTheme, ColourRepliesRepeatEachChannel) {
  EXPECT_EQ(colour_query_reply(11, {0, 0, 0}), "\x1b]11;rgb:0000/0000/0000\x1b\\");
  EXPECT_EQ(colour_query_reply(10, {0xD8, 0xDD, 0xE5}), "\x1b]10;rgb:d8d8/dddd/e5e5\x1b\\");
  EXPECT_EQ(colour_query_reply(12, {0x72, 0xB7, 0xF2}), "\x1b]12;rgb:7272/b7b7/f2f2\x1b\\");
}

}  // namespace
}  // namespace morv_pty
