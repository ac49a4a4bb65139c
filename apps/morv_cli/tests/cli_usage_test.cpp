// Black-box: exit statuses and streams of help and usage errors, the error
// report of a failed command, and the logger's colour and filter settings.
#include <gmock/gmock.h>

#include "cli_fixture.hpp"

namespace morv_cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class CliUsage : public CliFixture {};

TEST_F(CliUsage, HelpGoesToStdoutWithStatusZeroWithoutTouchingStateOrGit) {
  // An unreadable state file and no git on PATH: any handler work would fail.
  write_file(state_file(), "{ broken");
  const Environment no_git{{"PATH", bin_.string()}};
  const std::vector<std::vector<std::string>> cases = {
      {"-h"},
      {"--help"},
      {"help"},
      {"help", "wt", "new"},
      {"wt", "new", "--help"},
      {"project", "add", "-h"},
      {"wt", "help"},
      {"project", "help", "set-quick-base"},
  };
  for (const auto& args : cases) {
    Finished f = cli(args, root_, no_git);
    EXPECT_EQ(f.exit_code, 0) << args.back();
    EXPECT_EQ(f.err, "") << args.back();
    EXPECT_THAT(f.out, HasSubstr("Usage: morv-cli")) << args.back();
  }
  Finished wt_new = cli({"help", "wt", "new"}, root_, no_git);
  EXPECT_THAT(wt_new.out,
              HasSubstr("Create worktree: new branch from base (quick base or --base)"));
  EXPECT_THAT(wt_new.out, HasSubstr("--path-only"));
  EXPECT_EQ(read_file(state_file()), "{ broken");
}

TEST_F(CliUsage, UsageErrorsGoToStderrWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err_contains;
  };
  const std::vector<Case> cases = {
      {{}, "Commands:\n  project"},
      {{"wt"}, "Usage: morv-cli wt <COMMAND>"},
      {{"project"}, "Usage: morv-cli project <COMMAND>"},
      {{"wt", "new"}, "<NAME>"},
      {{"--version"}, "unexpected argument '--version' found"},
      {{"wt", "list", "--repo", "a", "--repo", "b"}, "cannot be used multiple times"},
      {{"bogus"}, "unrecognized subcommand 'bogus'"},
      {{"wt", "list", "--bogus"}, "unexpected argument '--bogus' found"},
      {{"project", "list", "extra"}, "unexpected argument 'extra' found"},
      {{"wt", "new", "bad\xff"}, "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    Finished f = cli(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(f.exit_code, 2) << what;
    EXPECT_EQ(f.out, "") << what;
    EXPECT_THAT(f.err, HasSubstr(c.err_contains)) << what;
  }
  EXPECT_FALSE(std::filesystem::exists(state_file().parent_path())) << "no handler ran";
}

TEST_F(CliUsage, FailedCommandKeepsItsLinesAndWritesOneErrorLine) {
  const auto app = make_repo("app");
  std::filesystem::create_directories(root_ / "worktrees" / "app" / "taken");
  Finished f = cli({"wt", "new", "taken"}, app);
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_THAT(f.out, StartsWith("repo  "));
  EXPECT_EQ(lines_of(f.out).size(), 3u);
  EXPECT_EQ(lines_of(f.err).size(), 1u);
  EXPECT_THAT(f.err, StartsWith("Error: path already exists: "));
}

class CliLogging : public CliFixture {};

TEST_F(CliLogging, NoColorDecidesTheEscapes) {
  struct Case {
    const char* why;
    Environment env;
    bool coloured;
  };
  const std::vector<Case> cases = {
      {"unset colours", {}, true},
      {"empty still colours", {{"NO_COLOR", ""}}, true},
      {"set turns colours off", {{"NO_COLOR", "1"}}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "repo" + std::to_string(n++);
    make_repo(name);
    Finished f = cli({"project", "add", name}, root_, c.env);
    ASSERT_EQ(f.exit_code, 0) << c.why << f.err;
    const std::string log_line = lines_of(f.out).front();
    EXPECT_THAT(log_line, HasSubstr("add project")) << c.why;
    EXPECT_EQ(log_line.find('\x1b') != std::string::npos, c.coloured) << c.why;
    EXPECT_THAT(lines_of(f.out).back(), Not(HasSubstr("\x1b"))) << "result lines are plain";
  }
}

TEST_F(CliLogging, FilterPiecesThatDoNotParseAreWarnedAboutAndSkipped) {
  make_repo("app");
  Finished f =
      cli({"project", "add", "app"}, root_, {{"MORV_LOG", "morv=loudest"}, {"NO_COLOR", "1"}});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(lines_of(f.err).size(), 1u) << f.err;
  EXPECT_THAT(f.err, StartsWith("ignoring `morv=loudest`: "));
  EXPECT_THAT(f.out, HasSubstr(" INFO morv_store: add project"))
      << "falls back to error plus morv=info";
}

TEST_F(CliLogging, LogTargetsCanBeSilenced) {
  make_repo("app");
  Finished f = cli({"project", "add", "app"}, root_, {{"MORV_LOG", "morv_store=off"}});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(lines_of(f.out).size(), 1u) << f.out;
  EXPECT_EQ(f.err, "");
}

}  // namespace
}  // namespace morv_cli_test
