// Black-box: project add / list / set-quick-base, branches and
// default-base against real repositories in a temporary HOME.
#include <gmock/gmock.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "cli_fixture.hpp"

namespace morv_cli_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kUuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

std::string id_of(const std::string& result_line) {
  auto at = result_line.rfind("id=");
  return at == std::string::npos ? "" : result_line.substr(at + 3);
}

class CliProject : public CliFixture {};

TEST_F(CliProject, AddTwiceRegistersOnceLogsOnceAndOnlyAddsNewWorktrees) {
  const auto app = make_repo("app");
  Finished first = cli({"project", "add", "app"}, root_, {{"NO_COLOR", "1"}});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  auto lines = lines_of(first.out);
  ASSERT_EQ(lines.size(), 2u) << first.out;
  EXPECT_THAT(lines[0], HasSubstr(" INFO morv_store: add project"));
  EXPECT_THAT(lines[0], HasSubstr("app"));
  EXPECT_THAT(lines[1], MatchesRegex("added Git project  path=" + app.string() + "  id=" + kUuid));
  EXPECT_EQ(first.err, "");

  git(app, {"worktree", "add", "-q", "-b", "side", (root_ / "side").string()});
  Finished second = cli({"project", "add", app.string()});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out,
            "existing Git project  path=" + app.string() + "  id=" + id_of(lines[1]) + "\n");

  Finished list = cli({"project", "list"});
  EXPECT_EQ(list.out, "app\t" + app.string() + "\tthreads=2\tquick=Some(\"main\")\n");
}

TEST_F(CliProject, SubdirectoryLinkedWorktreeAndSymlinkRegisterTheMainWorktree) {
  const auto app = make_repo("app");
  make_dir("app/sub/deeper");
  git(app, {"worktree", "add", "-q", "-b", "linked", (root_ / "linked").string()});
  std::filesystem::create_directory_symlink(app, root_ / "link-to-app");

  struct Case {
    const char* why;
    std::filesystem::path cwd;
    std::string arg;
  };
  const std::vector<Case> cases = {
      {"relative subdirectory", app / "sub", "deeper"},
      {"linked worktree", root_, (root_ / "linked").string()},
      {"symbolic link", root_, "link-to-app"},
      {"dot inside the repository", app / "sub" / "deeper", "."},
  };
  std::string id;
  for (const Case& c : cases) {
    Finished f = cli({"project", "add", c.arg}, c.cwd);
    ASSERT_EQ(f.exit_code, 0) << c.why << ": " << f.err;
    const std::string line = lines_of(f.out).back();
    EXPECT_THAT(line, HasSubstr(" Git project  path=" + app.string() + "  id=")) << c.why;
    if (id.empty()) id = id_of(line);
    EXPECT_EQ(id_of(line), id) << c.why;
  }
  Finished list = cli({"project", "list"});
  EXPECT_THAT(lines_of(list.out),
              ElementsAre(StartsWith("app\t" + app.string() + "\tthreads=2\t")));
}

// git lists a submodule's main worktree by its git directory, inside the
// superproject's ".git/modules"; an agent must never start there.
TEST_F(CliProject, ASubmodulesThreadIsItsCheckoutNotItsGitDirectory) {
  const auto lib = make_repo("lib");
  const auto super = make_repo("super");
  git(super, {"submodule", "add", "-q", lib.string(), "lib"});
  const auto checkout = super / "lib";

  Finished f = cli({"project", "add", "super/lib"});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_THAT(lines_of(f.out).back(), StartsWith("added Git project  path=" + checkout.string()));
  const std::string state = read_file(state_file());
  EXPECT_THAT(state, HasSubstr("\"path\": \"" + checkout.string() + "\""));
  EXPECT_THAT(state, Not(HasSubstr(".git/modules")));
  EXPECT_THAT(cli({"project", "list"}).out, HasSubstr("\tthreads=1\t"));
  EXPECT_EQ(cli({"wt", "list"}, checkout).out,
            checkout.string() + "\tmain\tmain=true\tlocked=false\n");
}

TEST_F(CliProject, PlainDirectoryGetsOneThreadAndRefusesQuickBase) {
  const auto notes = make_dir("notes");
  Finished refused = cli({"project", "add", "notes", "--quick-base", "main"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "Error: --quick-base requires a Git project\n");
  EXPECT_FALSE(std::filesystem::exists(state_file())) << "nothing is written";

  Finished added = cli({"project", "add", "notes"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_THAT(lines_of(added.out).back(),
              MatchesRegex("added directory project  path=" + notes.string() + "  id=" + kUuid));
  Finished again = cli({"project", "add", notes.string()});
  EXPECT_THAT(again.out, StartsWith("existing directory project  path=" + notes.string()));

  EXPECT_EQ(cli({"project", "list"}).out, "notes\t" + notes.string() + "\tthreads=1\tquick=None\n");
  EXPECT_THAT(read_file(state_file()), HasSubstr("\"Thread 1\""));
}

// Commands started together each save into the one state file; every
// change must survive, not only the last writer's.
TEST_F(CliProject, ConcurrentAddsKeepEveryProjectAndItsThread) {
  constexpr int kCount = 20;
  std::vector<std::string> names;
  for (int i = 0; i < kCount; ++i) {
    names.push_back("d" + std::to_string(i));
    make_dir(names.back());
  }
  std::vector<Finished> results(kCount);
  std::vector<std::thread> runs;
  for (int i = 0; i < kCount; ++i) {
    runs.emplace_back([&, i] {
      results[static_cast<std::size_t>(i)] =
          cli({"project", "add", names[static_cast<std::size_t>(i)]});
    });
  }
  for (std::thread& run : runs) run.join();
  for (int i = 0; i < kCount; ++i) {
    const Finished& r = results[static_cast<std::size_t>(i)];
    ASSERT_EQ(r.exit_code, 0) << names[static_cast<std::size_t>(i)] << ": " << r.err;
    EXPECT_THAT(r.out, HasSubstr("added directory project  path="));
  }

  std::vector<std::string> listed = lines_of(cli({"project", "list"}).out);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    expected.push_back(name + "\t" + (root_ / name).string() + "\tthreads=1\tquick=None");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST_F(CliProject, RootDirectoryIsNamedProject) {
  Finished f = cli({"project", "add", "/"});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_THAT(lines_of(f.out).back(), StartsWith("added directory project  path=/  id="));
  EXPECT_THAT(cli({"project", "list"}).out, StartsWith("project\t/\tthreads=1\t"));
}

// A repository that git cannot read must not be saved as a directory
// project: that kind would stick, since adding again finds it present.
TEST_F(CliProject, ARepositoryGitCannotReadIsRefusedAndNothingIsSaved) {
  const auto app = make_repo("app");
  make_dir("app/sub");
  const auto theirs = make_repo("theirs");
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(theirs)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), 12345, 12345), 0);
    }
    ASSERT_EQ(::lchown(theirs.c_str(), 12345, 12345), 0);
  }
  struct Case {
    const char* why;
    std::string dir;
    Environment env;
    std::string error;
  };
  std::vector<Case> cases = {
      {"git missing from PATH", "app", {{"PATH", bin_.string()}}, "git not found on PATH"},
      {"git missing, in a repository's subdirectory",
       "app/sub",
       {{"PATH", bin_.string()}},
       "git not found on PATH"},
  };
  if (root) {
    cases.push_back({"a repository of another owner", "theirs", {}, "dubious ownership"});
  }
  for (const Case& c : cases) {
    Finished f = cli({"project", "add", c.dir}, root_, c.env);
    EXPECT_EQ(f.exit_code, 1) << c.why << ": " << f.out;
    EXPECT_THAT(f.err, StartsWith("Error: ")) << c.why;
    EXPECT_THAT(f.err, HasSubstr(c.error)) << c.why;
    EXPECT_EQ(f.out, "") << c.why;
    EXPECT_FALSE(std::filesystem::exists(state_file())) << c.why << ": nothing is written";
  }

  Finished fixed = cli({"project", "add", "app"});
  ASSERT_EQ(fixed.exit_code, 0) << fixed.err;
  EXPECT_THAT(lines_of(fixed.out).back(), StartsWith("added Git project  path=" + app.string()));
}

// Without git no repository can be found, but a directory with no ".git"
// in it or above it cannot be in one.
TEST_F(CliProject, WithoutGitAPlainDirectoryIsStillAdded) {
  const auto notes = make_dir("notes");
  Finished f = cli({"project", "add", "notes"}, root_, {{"PATH", bin_.string()}});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_THAT(lines_of(f.out).back(),
              MatchesRegex("added directory project  path=" + notes.string() + "  id=" + kUuid));
  EXPECT_EQ(cli({"project", "list"}).out, "notes\t" + notes.string() + "\tthreads=1\tquick=None\n");
}

TEST_F(CliProject, AddErrorsWithAndWithoutCause) {
  write_file(root_ / "a-file", "x");
  Finished missing = cli({"project", "add", "./missing"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(
      missing.err,
      "Error: open project directory ./missing\n\nCaused by:\n    No such file or directory\n");
  Finished file = cli({"project", "add", "a-file"});
  EXPECT_EQ(file.exit_code, 1);
  EXPECT_EQ(file.err,
            "Error: project path is not a directory: " + (root_ / "a-file").string() + "\n");
  EXPECT_EQ(file.out, "");
}

TEST_F(CliProject, StateFileOfANewerSchemaIsReported) {
  make_repo("app");
  write_file(state_file(), "{\"schema_version\": 99}");
  Finished f = cli({"project", "list"});
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_EQ(f.err, "Error: state schema 99 is newer than supported schema 3\n");
}

TEST_F(CliProject, ListShowsTheQuickBaseInDebugForm) {
  make_repo("app");
  ASSERT_EQ(cli({"project", "add", "app", "--quick-base", "a\"b\\c\td\ne"}).exit_code, 0);
  EXPECT_THAT(cli({"project", "list"}).out, HasSubstr("\tquick=Some(\"a\\\"b\\\\c\\td\\ne\")\n"));
}

TEST_F(CliProject, QuickBaseGivenToAnExistingProjectIsIgnored) {
  make_repo("app");
  ASSERT_EQ(cli({"project", "add", "app"}).exit_code, 0);
  Finished f = cli({"project", "add", "app", "--quick-base", "origin/other"});
  EXPECT_THAT(f.out, StartsWith("existing Git project"));
  EXPECT_THAT(cli({"project", "list"}).out, HasSubstr("quick=Some(\"main\")"));
}

TEST_F(CliProject, SetQuickBaseTakesTheFirstProjectByNameOrPathSubstring) {
  const auto old_app = make_repo("src/app-old");
  const auto app = make_repo("other/app");
  make_dir("plain");
  ASSERT_EQ(cli({"project", "add", old_app.string()}).exit_code, 0);
  ASSERT_EQ(cli({"project", "add", app.string()}).exit_code, 0);
  ASSERT_EQ(cli({"project", "add", "plain"}).exit_code, 0);

  Finished set = cli({"project", "set-quick-base", "app", "origin/dev"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, "quick_base set to origin/dev\n");
  EXPECT_THAT(lines_of(cli({"project", "list"}).out),
              ElementsAre(StartsWith("app-old\t" + old_app.string() +
                                     "\tthreads=1\tquick=Some(\"origin/dev\")"),
                          StartsWith("app\t" + app.string() + "\tthreads=1\tquick=Some(\"main\")"),
                          StartsWith("plain\t")));

  struct Refusal {
    std::string text;
    std::string err;
  };
  for (const Refusal& r : std::vector<Refusal>{
           {"zzz-none", "Error: project not found: zzz-none\n"},
           {"plain", "Error: default base requires a Git project\n"},
       }) {
    const std::string before = read_file(state_file());
    Finished f = cli({"project", "set-quick-base", r.text, "x"});
    EXPECT_EQ(f.exit_code, 1) << r.text;
    EXPECT_EQ(f.err, r.err);
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(read_file(state_file()), before) << "nothing is written";
  }
}

class CliBranches : public CliFixture {};

TEST_F(CliBranches, ListsLocalAndRemoteNamesOnceInByteOrder) {
  const auto upstream = make_repo("upstream");
  git(upstream, {"branch", "dev"});
  git(root_, {"clone", "-q", upstream.string(), "app"});
  const auto app = root_ / "app";
  git(app, {"branch", "feature"});
  git(app, {"branch", "Zeta"});

  Finished f = cli({"branches"}, app);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(f.out, "Zeta\nfeature\nmain\norigin/dev\norigin/main\n");
  EXPECT_EQ(cli({"default-base", "--repo", app.string()}).out, "origin/main\n");
}

TEST_F(CliBranches, DefaultBaseFallsBackToNone) {
  const auto trunk = make_repo("trunk-only", "trunk");
  const auto master = make_repo("old-style", "master");
  EXPECT_EQ(cli({"default-base"}, trunk).out, "(none)\n");
  EXPECT_EQ(cli({"default-base", "--repo", master.string()}).out, "master\n");
}

TEST_F(CliBranches, OutsideARepositoryIsGitsError) {
  make_dir("nowhere");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"branches", "--repo", "nowhere"},
                                             {"default-base", "--repo", "nowhere"},
                                             {"wt", "list", "--repo", "nowhere"}}) {
    Finished f = cli(args);
    EXPECT_EQ(f.exit_code, 1) << args[0];
    EXPECT_THAT(f.err, StartsWith("Error: git failed (128): fatal: not a git repository"))
        << args[0];
    EXPECT_EQ(lines_of(f.err).size(), 1u) << f.err;
  }
}

}  // namespace
}  // namespace morv_cli_test
