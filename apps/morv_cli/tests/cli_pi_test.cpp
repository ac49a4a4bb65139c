// Black-box: `pi` and `wt new --pi` with a stand-in Pi on PATH.
#include <gmock/gmock.h>

#include "cli_fixture.hpp"

namespace morv_cli_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

class CliPi : public CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    ran_ = root_ / "ran.txt";
    // Records where and with what it ran, then ends as PI_END says.
    write_script("pi",
                 "printf '%s|%s|%s|%s|%s\\n' \"$(pwd)\" \"$MORV_WORKTREE\" "
                 "\"$MORV_MAIN_REPO\" \"${MORV_BRANCH-unset}\" \"${MORV_QUICK_BASE-unset}\" > \"" +
                     ran_.string() +
                     "\"\n"
                     "case \"$PI_END\" in\n"
                     "  exit3) exit 3 ;;\n"
                     "  term) kill -TERM $$ ;;\n"
                     "esac\n"
                     "exit 0\n");
  }
  // The launch description's lines: the program and cwd lines in order,
  // then env lines in any order.
  void expect_description(const std::string& out, const std::string& cwd,
                          const std::vector<std::string>& env) {
    auto lines = lines_of(out);
    ASSERT_GE(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0], "program  pi");
    EXPECT_EQ(lines[1], "cwd      " + cwd);
    std::vector<std::string> env_lines(lines.begin() + 2, lines.end());
    EXPECT_THAT(env_lines, UnorderedElementsAreArray(env));
  }
  std::filesystem::path ran_;
};

TEST_F(CliPi, DryRunPrintsTheDescriptionAndStartsNothing) {
  const auto app = make_repo("app");
  Finished f = cli({"pi", "--dry-run"}, app);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  expect_description(f.out, app.string(),
                     {"env MORV_WORKTREE=" + app.string(), "env MORV_MAIN_REPO=" + app.string(),
                      "env MORV_BRANCH=main", "env PWD=" + app.string()});
  EXPECT_FALSE(std::filesystem::exists(ran_));
}

TEST_F(CliPi, DescriptionByPlace) {
  const auto app = make_repo("app");
  git(app, {"worktree", "add", "-q", "-b", "feat", (root_ / "feat").string()});
  git(app, {"worktree", "add", "-q", "--detach", (root_ / "loose").string()});
  const auto plain = make_dir("plain");
  struct Case {
    const char* why;
    std::vector<std::string> args;
    std::filesystem::path cwd;
    std::string shown_cwd;
    std::vector<std::string> env;
  };
  const std::vector<Case> cases = {
      {"linked worktree: main repository and its branch",
       {"pi", "--dry-run", "--cwd", (root_ / "feat").string()},
       root_,
       (root_ / "feat").string(),
       {"env MORV_WORKTREE=" + (root_ / "feat").string(), "env MORV_MAIN_REPO=" + app.string(),
        "env MORV_BRANCH=feat", "env PWD=" + (root_ / "feat").string()}},
      {"detached head: no branch",
       {"pi", "--dry-run"},
       root_ / "loose",
       (root_ / "loose").string(),
       {"env MORV_WORKTREE=" + (root_ / "loose").string(), "env MORV_MAIN_REPO=" + app.string(),
        "env PWD=" + (root_ / "loose").string()}},
      {"outside a repository: the directory itself",
       {"pi", "--dry-run"},
       plain,
       plain.string(),
       {"env MORV_WORKTREE=" + plain.string(), "env MORV_MAIN_REPO=" + plain.string(),
        "env PWD=" + plain.string()}},
      {"relative --cwd stays relative",
       {"pi", "--dry-run", "--cwd", "plain"},
       root_,
       "plain",
       {"env MORV_WORKTREE=plain", "env MORV_MAIN_REPO=plain", "env PWD=plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Finished f = cli(c.args, c.cwd);
    ASSERT_EQ(f.exit_code, 0) << f.err;
    expect_description(f.out, c.shown_cwd, c.env);
  }
}

TEST_F(CliPi, RunsPiInTheDirectoryWithTheEnvironment) {
  const auto app = make_repo("app2");
  // The description's variables replace inherited ones of the same name.
  Finished f = cli({"pi", "--cwd", "app2"}, root_, {{"MORV_BRANCH", "stale"}});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(read_file(ran_), app.string() + "|app2|" + app.string() + "|main|unset\n");
  EXPECT_EQ(lines_of(f.out).size(), 6u) << "the description, then Pi's own output (none)";
}

TEST_F(CliPi, UnsuccessfulEndsAreReported) {
  make_dir("plain");
  struct Case {
    std::string end;
    Environment env;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"exit3", {{"PI_END", "exit3"}}, "Error: pi exited with exit status: 3\n"},
      {"term", {{"PI_END", "term"}}, "Error: pi exited with signal: 15 (SIGTERM)\n"},
      {"missing",
       {{"PATH", (root_ / "gitonly").string()}},
       "Error: spawn pi\n\nCaused by:\n    No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Finished f = cli({"pi", "--cwd", "plain"}, root_, c.env);
    EXPECT_EQ(f.exit_code, 1) << c.end;
    EXPECT_EQ(f.err, c.err) << c.end;
    EXPECT_THAT(f.out, StartsWith("program  pi\ncwd      plain\n")) << c.end << ": the lines stay";
  }
}

TEST_F(CliPi, WtNewWithPiRunsInTheNewWorktreeAfterTheCreatedLine) {
  const auto app = make_repo("app");
  const auto wt = root_ / "worktrees" / "app" / "feat-p";
  Finished f = cli({"wt", "new", "feat/p", "--pi"}, app);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  auto lines = lines_of(f.out);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], "created worktree feat/p from main");
  EXPECT_EQ(lines[4], "program  pi");
  EXPECT_EQ(lines[5], "cwd      " + wt.string());
  EXPECT_EQ(read_file(ran_),
            wt.string() + "|" + wt.string() + "|" + app.string() + "|feat/p|main\n");

  Finished failing = cli({"wt", "new", "feat/q", "--pi"}, app, {{"PI_END", "exit3"}});
  EXPECT_EQ(failing.exit_code, 1);
  EXPECT_THAT(failing.out, HasSubstr("created worktree feat/q from main\nprogram  pi\n"));
  EXPECT_EQ(failing.err, "Error: pi exited with exit status: 3\n");
}

}  // namespace
}  // namespace morv_cli_test
