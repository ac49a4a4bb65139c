#include "morv_git/branch.hpp"

#include <gtest/gtest.h>

#include "git_sandbox.hpp"

namespace morv_git {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(BranchListParseTest, FiltersSortsAndDeduplicates) {
  struct Case {
    const char* name;
    const char* text;
    Names expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"blank lines and white space vanish", "main\n\n   \n  dev \r\n", {"dev", "main"}},
      {"origin and upstream HEAD are dropped, other remotes' HEAD kept",
       "origin/HEAD\nupstream/HEAD\nfork/HEAD\norigin/main\n",
       {"fork/HEAD", "origin/main"}},
      {"duplicates appear once", "main\nmain\norigin/main\nmain", {"main", "origin/main"}},
      {"byte order: upper case first, remotes among locals",
       "zeta\norigin/x\nBeta\nmain\n",
       {"Beta", "main", "origin/x", "zeta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(branch::parse_branch_list(c.text), c.expected);
  }
}

class BranchTest : public testing::GitSandbox {};

TEST_F(BranchTest, ListsLocalAndRemoteTrackingBranches) {
  const fs::path repo = make_repo("r");
  run(repo, {"branch", "feat/x"});
  run(repo, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  run(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  EXPECT_EQ(branch::list_branches(repo).value_or(Names{"?"}),
            (Names{"feat/x", "main", "origin/main"}));

  fs::create_directories(root() / "plain");
  const auto failed = branch::list_branches(root() / "plain");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), GitError::Kind::CommandFailed);
}

TEST_F(BranchTest, DefaultBasePrecedence) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> setup;  // git commands run after the first commit on main
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"origin's HEAD wins over local main",
       {{"update-ref", "refs/remotes/origin/trunk", "HEAD"},
        {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/trunk"}},
       "origin/trunk"},
      {"local main without origin", {}, "main"},
      {"only master", {{"branch", "-m", "main", "master"}}, "master"},
      {"main before master", {{"branch", "master"}}, "main"},
      {"neither", {{"branch", "-m", "main", "dev"}}, std::nullopt},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path repo = make_repo("repo" + std::to_string(index++));
    for (const auto& command : c.setup) {
      std::vector<std::string_view> args(command.begin(), command.end());
      ASSERT_TRUE(exec::git_ok(repo, exec::Args(args)));
    }
    EXPECT_EQ(branch::resolve_default_base(repo), c.expected);
  }
  fs::create_directories(root() / "plain");
  EXPECT_EQ(branch::resolve_default_base(root() / "plain"), std::nullopt);
  env_.set("PATH", (root() / "plain").string());
  EXPECT_EQ(branch::resolve_default_base(root() / "repo1"), std::nullopt);
}

TEST_F(BranchTest, CurrentBranch) {
  const fs::path repo = make_repo("r");
  run(repo, {"checkout", "-q", "-b", "feat/y"});
  EXPECT_EQ(branch::current_branch(repo), "feat/y");
  run(repo, {"checkout", "-q", "--detach"});
  EXPECT_EQ(branch::current_branch(repo), std::nullopt);
  fs::create_directories(root() / "plain");
  EXPECT_EQ(branch::current_branch(root() / "plain"), std::nullopt);
}

}  // namespace
}  // namespace morv_git
