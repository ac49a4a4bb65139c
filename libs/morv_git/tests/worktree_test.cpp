#include "morv_git/worktree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <morv_core/utf8.hpp>
#include <type_traits>

#include "git_sandbox.hpp"

namespace morv_git {
namespace {

namespace fs = std::filesystem;
using morv_core::WorktreeView;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A swapped path and branch (or branch and base) must not compile.
static_assert(!std::is_convertible_v<fs::path, BranchName>);
static_assert(!std::is_convertible_v<std::string, BranchName>);
static_assert(!std::is_convertible_v<BranchName, fs::path>);
static_assert(!std::is_convertible_v<BaseRef, BranchName>);
static_assert(std::is_constructible_v<NewWorktree, fs::path, BranchName, fs::path, BaseRef>);
static_assert(!std::is_constructible_v<NewWorktree, fs::path, fs::path, BranchName, BaseRef>);
static_assert(!std::is_constructible_v<NewWorktree, fs::path, BranchName, fs::path, BranchName>);

WorktreeView view(std::string path, std::optional<std::string> branch, bool is_main,
                  bool locked = false, bool bare = false) {
  return WorktreeView{fs::path(std::move(path)), std::move(branch), is_main, false, locked, bare};
}

// The repository path does not exist here, so the first-entry rule decides
// which entry is main.
TEST(WorktreeParseTest, Records) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<WorktreeView> expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"records without blank lines still split at each worktree line",
       "worktree /r\nHEAD 1234\nbranch refs/heads/main\nworktree /w\nbranch refs/heads/feat/x\n",
       {view("/r", "main", true), view("/w", "feat/x", false)}},
      {"a trailing blank line adds nothing; CRLF endings are read",
       "worktree /r\r\nbranch refs/heads/main\r\n\r\n\r\n",
       {view("/r", "main", true)}},
      {"remote refs keep their whole name; a later branch line replaces",
       "worktree /r\nbranch refs/heads/a\nbranch refs/remotes/origin/x\n",
       {view("/r", "refs/remotes/origin/x", true)}},
      {"detached wins over a branch line",
       "worktree /r\nbranch refs/heads/main\ndetached\n",
       {view("/r", std::nullopt, true)}},
      {"locked with or without a reason, or any longer word",
       "worktree /a\nlocked\n\nworktree /b\nlocked because\n\nworktree /c\nlockedness\n\nworktree "
       "/d\nlocke\n",
       {view("/a", std::nullopt, true, true), view("/b", std::nullopt, false, true),
        view("/c", std::nullopt, false, true), view("/d", std::nullopt, false)}},
      {"bare first entry",
       "worktree /r.git\nbare\n\nworktree /w\nbranch refs/heads/w\nprunable gone\n",
       {view("/r.git", std::nullopt, true, false, true), view("/w", "w", false)}},
      {"lines before any worktree line are dropped",
       "branch refs/heads/x\nlocked\n\nworktree /r\n",
       {view("/r", std::nullopt, true)}},
      {"an empty path is still an entry", "worktree \n", {view("", std::nullopt, true)}},
      {"last line without a line feed counts",
       "worktree /r\nbranch refs/heads/main",
       {view("/r", "main", true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(worktree::parse_porcelain(c.text, "/nonexistent-morv-repo"), c.expected);
  }
}

class WorktreeTest : public testing::GitSandbox {
 protected:
  std::string branch_of(const fs::path& worktree) {
    return std::string(
        morv_core::trim_white_space(run(worktree, {"rev-parse", "--abbrev-ref", "HEAD"})));
  }

  void add_worktree(const fs::path& repo, const fs::path& path, const std::string& branch) {
    run(repo, {"worktree", "add", "-q", "-b", branch, path.native(), "main"});
  }
};

TEST_F(WorktreeTest, MainEntryIsDecidedOnCanonicalPaths) {
  const fs::path repo = make_repo("r");
  const fs::path other = root() / "other";
  fs::create_directories(other);
  const std::string listing = "worktree " + other.string() + "\n\nworktree " + repo.string() + "\n";
  // Against an existing repository only the matching entry is main, even
  // when it is not listed first.
  auto views = worktree::parse_porcelain(listing, repo);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_FALSE(views[0].is_main);
  EXPECT_TRUE(views[1].is_main);

  // Reached through a symbolic link and with a trailing separator.
  fs::create_directory_symlink(root(), root() / "link");
  views = worktree::parse_porcelain(listing, (root() / "link" / "r").string() + "/");
  EXPECT_TRUE(views[1].is_main);

  // An entry whose directory has gone is never main.
  fs::remove_all(other);
  views = worktree::parse_porcelain("worktree " + other.string() + "\n", repo);
  EXPECT_FALSE(views[0].is_main);
}

TEST_F(WorktreeTest, ListsWorktreesWithDirtyLockedAndVanished) {
  const fs::path repo = make_repo("r");
  const fs::path clean = root() / "wt" / "clean";
  const fs::path dirty = root() / "wt" / "dirty";
  const fs::path vanished = root() / "wt" / "vanished";
  add_worktree(repo, clean, "clean");
  add_worktree(repo, dirty, "feat/dirty");
  add_worktree(repo, vanished, "vanished");
  testing::write_file(dirty / "untracked.txt", "x\n");
  run(repo, {"worktree", "lock", "--reason", "kept", clean.native()});
  fs::remove_all(vanished);

  // The project is registered through a symbolic link to its directory.
  fs::create_directory_symlink(repo, root() / "linked-repo");
  const auto views = worktree::list_worktrees(root() / "linked-repo");
  ASSERT_TRUE(views) << views.error().message();
  const std::vector<WorktreeView> expected = {
      {repo, "main", true, false, false, false},
      {clean, "clean", false, false, true, false},
      {dirty, "feat/dirty", false, true, false, false},
      {vanished, "vanished", false, false, false, false},
  };
  EXPECT_EQ(*views, expected);

  testing::write_file(repo / "README", "changed\n");
  EXPECT_TRUE(worktree::list_worktrees(repo).value().front().dirty);

  fs::create_directories(root() / "plain");
  EXPECT_EQ(worktree::list_worktrees(root() / "plain").error().kind(),
            GitError::Kind::CommandFailed);
}

TEST_F(WorktreeTest, BareEntryIsMainAndNeverDirty) {
  const fs::path repo = make_repo("src");
  const fs::path bare = root() / "bare.git";
  run(root(), {"clone", "-q", "--bare", repo.native(), bare.native()});
  const fs::path linked = root() / "linked";
  run(bare, {"worktree", "add", "-q", "-b", "w", linked.native(), "main"});
  testing::write_file(linked / "new.txt", "n\n");

  const auto views = worktree::list_worktrees(bare);
  ASSERT_TRUE(views) << views.error().message();
  ASSERT_EQ(views->size(), 2u);
  EXPECT_TRUE((*views)[0].bare);
  EXPECT_TRUE((*views)[0].is_main);
  EXPECT_FALSE((*views)[0].dirty);
  EXPECT_TRUE((*views)[1].dirty);
}

TEST_F(WorktreeTest, RootMainPathAndInsideTest) {
  const fs::path repo = make_repo("r");
  fs::create_directories(repo / "a" / "b");
  const fs::path linked = root() / "linked";
  add_worktree(repo, linked, "l");
  fs::create_directories(linked / "sub");
  fs::create_directories(root() / "plain");

  EXPECT_EQ(worktree::repo_root(repo / "a" / "b").value_or("?"), repo);
  EXPECT_EQ(worktree::repo_root(linked / "sub").value_or("?"), linked);
  EXPECT_EQ(worktree::repo_root(root() / "plain").error().status(), 128);

  EXPECT_EQ(worktree::main_worktree_path(repo / "a").value_or("?"), repo);
  EXPECT_EQ(worktree::main_worktree_path(linked / "sub").value_or("?"), repo);
  EXPECT_EQ(worktree::main_worktree_path(root() / "plain").error().kind(),
            GitError::Kind::CommandFailed);
}

// Only git's own "no repository here" makes a plain directory: a git that is
// missing, or that refuses or cannot read a repository, is an error, or a
// repository would be registered as a directory project for good.
TEST_F(WorktreeTest, InsideWorkTreeTellsNoRepositoryFromFailures) {
  const fs::path repo = make_repo("r");
  fs::create_directories(repo / "a");
  const fs::path linked = root() / "linked";
  add_worktree(repo, linked, "l");
  fs::create_directories(root() / "plain");
  const fs::path broken = root() / "broken";
  testing::write_file(broken / ".git", "gitdir: " + (root() / "gone").string() + "\n");

  struct Case {
    const char* name;
    fs::path dir;
    std::expected<bool, GitError::Kind> expected;
  };
  const Case cases[] = {
      {"inside the main worktree", repo / "a", true},
      {"a linked worktree", linked, true},
      {"the git directory itself", repo / ".git", false},
      {"no repository around", root() / "plain", false},
      {"a .git file naming no repository", broken, std::unexpected(GitError::Kind::CommandFailed)},
      {"a missing directory", root() / "missing", std::unexpected(GitError::Kind::Io)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto inside = worktree::is_inside_work_tree(c.dir);
    if (c.expected) {
      EXPECT_EQ(inside, *c.expected);
    } else {
      ASSERT_FALSE(inside.has_value());
      EXPECT_EQ(inside.error().kind(), c.expected.error());
    }
  }
}

// Without git, no repository can be found, but one may be there: only a
// directory with no ".git" entry in it or above it is surely plain.
TEST_F(WorktreeTest, InsideWorkTreeWithoutGitLooksForAGitEntry) {
  const fs::path repo = make_repo("r");
  fs::create_directories(repo / "a");
  const fs::path linked = root() / "linked";
  add_worktree(repo, linked, "l");
  fs::create_directories(root() / "plain" / "deep");
  fs::create_directory_symlink(repo / "a", root() / "link-into-repo");
  env_.set("PATH", (root() / "plain").string());

  struct Case {
    const char* name;
    fs::path dir;
    std::expected<bool, GitError> expected;
  };
  const std::expected<bool, GitError> unknown = std::unexpected(GitError::git_not_found());
  const Case cases[] = {
      {"a plain directory", root() / "plain", false},
      {"below a plain directory", root() / "plain" / "deep", false},
      {"the top level of a repository", repo, unknown},
      {"a subdirectory of a repository", repo / "a", unknown},
      {"inside the git directory", repo / ".git" / "refs", unknown},
      {"a linked worktree (a .git file)", linked, unknown},
      {"a link into a repository", root() / "link-into-repo", unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(worktree::is_inside_work_tree(c.dir), c.expected);
  }
}

TEST_F(WorktreeTest, InsideWorkTreeRefusesARepositoryOfAnotherOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the repository away";
  const fs::path repo = make_repo("theirs");
  for (const auto& entry : fs::recursive_directory_iterator(repo)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), 12345, 12345), 0);
  }
  ASSERT_EQ(::lchown(repo.c_str(), 12345, 12345), 0);

  const auto inside = worktree::is_inside_work_tree(repo);
  ASSERT_FALSE(inside.has_value());
  EXPECT_EQ(inside.error().kind(), GitError::Kind::CommandFailed);
  EXPECT_THAT(inside.error().message(), HasSubstr("dubious ownership"));
}

// git speaks the user's language; the test must still read its refusal.
TEST_F(WorktreeTest, InsideWorkTreeReadsGitsUntranslatedRefusal) {
  use_fake_git(
      "if [ \"$LC_ALL\" = C ]; then\n"
      "  echo 'fatal: not a git repository (or any of the parent directories): .git' >&2\n"
      "else\n"
      "  echo 'fatal: Kein Git-Repository (oder irgendeines der Elternverzeichnisse): .git' >&2\n"
      "fi\n"
      "exit 128");
  EXPECT_EQ(worktree::is_inside_work_tree(root()), false);
}

// Blanks, line breaks and bytes that are not UTF-8 are part of a path; a
// path read back from git must name the directory on disk.
TEST_F(WorktreeTest, PathsKeepEveryByteGitPrints) {
  const fs::path repo = make_repo("sp ");
  const fs::path odd = root() / "w\xff";
  const fs::path broken = root() / "n\nl\r";
  const fs::path padded = root() / " pad\n";
  add_worktree(repo, odd, "odd");
  add_worktree(repo, broken, "broken");
  add_worktree(repo, padded, "padded");
  testing::write_file(broken / "untracked", "x\n");

  EXPECT_EQ(worktree::repo_root(repo).value_or("?"), repo);
  EXPECT_EQ(worktree::repo_root(padded).value_or("?"), padded);
  EXPECT_EQ(worktree::main_worktree_path(odd).value_or("?"), repo);
  EXPECT_EQ(worktree::main_worktree_path(padded).value_or("?"), repo);

  const auto views = worktree::list_worktrees(repo);
  ASSERT_TRUE(views) << views.error().message();
  const std::vector<WorktreeView> expected = {
      {repo, "main", true, false, false, false},
      {padded, "padded", false, false, false, false},
      {broken, "broken", false, true, false, false},
      {odd, "odd", false, false, false, false},
  };
  EXPECT_EQ(*views, expected);
}

// The status runs go side by side; each result still lands on its own entry.
TEST_F(WorktreeTest, ManyWorktreesKeepOrderAndDirtyFlags) {
  const fs::path repo = make_repo("r");
  std::vector<WorktreeView> expected = {{repo, "main", true, false, false, false}};
  for (int i = 0; i < 24; ++i) {
    const std::string name = "w" + std::to_string(100 + i);
    const fs::path path = root() / "wt" / name;
    add_worktree(repo, path, name);
    const bool dirty = i % 3 == 1;
    if (dirty) testing::write_file(path / "new.txt", "n\n");
    expected.push_back({path, name, false, dirty, false, false});
  }
  const auto views = worktree::list_worktrees(repo);
  ASSERT_TRUE(views) << views.error().message();
  EXPECT_EQ(*views, expected);
}

TEST_F(WorktreeTest, MainPathOfALinkedWorktreeOfABareRepository) {
  const fs::path repo = make_repo("src");
  const fs::path bare = root() / "bare.git";
  run(root(), {"clone", "-q", "--bare", repo.native(), bare.native()});
  const fs::path linked = root() / "linked";
  run(bare, {"worktree", "add", "-q", "-b", "w", linked.native(), "main"});
  // The common directory is not a ".git": the main entry of the linked
  // worktree's own listing decides.
  EXPECT_EQ(worktree::main_worktree_path(linked).value_or("?"), linked);
}

// git lists a main worktree whose git directory is kept apart from it by
// that git directory; threads and agents must work in the checkout.
TEST_F(WorktreeTest, MainWorktreeIsItsCheckoutWhereverItsGitDirectoryLives) {
  const fs::path lib = make_repo("lib");
  const fs::path super = make_repo("super");
  run(super, {"submodule", "add", "-q", lib.native(), "lib"});
  const fs::path submodule = super / "lib";
  const fs::path submodule_linked = root() / "lib-x";
  add_worktree(submodule, submodule_linked, "x");
  const fs::path separate = root() / "separate";
  run(root(),
      {"init", "-q", "--separate-git-dir", (root() / "separate.git").native(), separate.native()});
  run(separate, {"commit", "-q", "--allow-empty", "-m", "first"});

  struct Case {
    const char* name;
    fs::path dir;
    fs::path main;
  };
  const Case cases[] = {
      {"a submodule, from its checkout", submodule, submodule},
      {"a submodule, from its linked worktree", submodule_linked, submodule},
      {"a separate git directory, from its checkout", separate, separate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto views = worktree::list_worktrees(c.dir);
    ASSERT_TRUE(views) << views.error().message();
    ASSERT_FALSE(views->empty());
    EXPECT_EQ(views->front().path, c.main);
    EXPECT_EQ(views->front().is_main, c.dir == c.main);
    EXPECT_EQ(worktree::main_worktree_path(c.dir).value_or("?"), c.main);
  }
}

TEST_F(WorktreeTest, CreateMakesBranchAndParents) {
  const fs::path repo = make_repo("r");
  run(repo, {"branch", "base"});
  testing::write_file(repo / "README", "moved on\n");
  run(repo, {"commit", "-q", "-am", "second"});
  const fs::path path = root() / "worktrees" / "r" / "feat-a";

  const auto made = worktree::create_worktree(
      {.repo = repo, .branch = BranchName("feat/a"), .path = path, .base = BaseRef("base")});
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(branch_of(path), "feat/a");
  EXPECT_EQ(testing::read_file(path / "README"), "hello\n");  // made from base, not main

  // Git's refusal of an existing branch comes back with git's text.
  const fs::path elsewhere = root() / "deep" / "er" / "wt";
  const auto again = worktree::create_worktree(
      {.repo = repo, .branch = BranchName("feat/a"), .path = elsewhere, .base = BaseRef("main")});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), GitError::Kind::CommandFailed);
  EXPECT_THAT(again.error().stderr_text(), HasSubstr("already exists"));
  EXPECT_EQ(branch_of(path), "feat/a") << "the existing branch is not taken back";
  // The parents were made before git ran and stay.
  EXPECT_TRUE(fs::is_directory(elsewhere.parent_path()));
  EXPECT_FALSE(fs::exists(elsewhere));
}

// git makes the branch first and keeps it whatever fails after: a failing
// post-checkout hook leaves the worktree too, a failed checkout (here a
// required smudge filter that fails) the branch alone. The creation must
// leave neither, so that it reports what is so and the same request can be
// made again.
TEST_F(WorktreeTest, CreateThatGitFailsAfterMakingTheBranchLeavesNothing) {
  const fs::path repo = make_repo("r");
  const fs::path own_hook = repo / ".git" / "hooks" / "post-checkout";
  const fs::path global_hooks = root() / "global-hooks";
  const std::string failing = "#!/bin/sh\necho hook broke >&2\nexit 1\n";
  testing::write_file(repo / ".gitattributes", "README filter=broken\n");
  run(repo, {"add", ".gitattributes"});
  run(repo, {"commit", "-q", "-m", "attributes"});
  struct Case {
    const char* name;
    std::function<void()> install, uninstall;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"the repository's own hook", [&] { morv_testing::write_executable(own_hook, failing); },
       [&] { fs::remove(own_hook); }, 1, "hook broke"},
      {"hooks of a global core.hooksPath",
       [&] {
         morv_testing::write_executable(global_hooks / "post-checkout", failing);
         run(repo, {"config", "--global", "core.hooksPath", global_hooks.native()});
       },
       [&] {
         run(repo, {"config", "--global", "--unset", "core.hooksPath"});
       },
       1, "hook broke"},
      {"a checkout that fails",
       [&] {
         run(repo, {"config", "filter.broken.smudge", "false"});
         run(repo, {"config", "filter.broken.required", "true"});
       },
       [&] {
         run(repo, {"config", "--remove-section", "filter.broken"});
       },
       128, "smudge filter broken failed"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string branch = "feat" + std::to_string(++n);
    const NewWorktree request{.repo = repo,
                              .branch = BranchName(branch),
                              .path = root() / "worktrees" / branch,
                              .base = BaseRef("main")};
    c.install();
    const auto made = worktree::create_worktree(request);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind(), GitError::Kind::CommandFailed);
    EXPECT_EQ(made.error().status(), c.status);
    EXPECT_THAT(made.error().stderr_text(), HasSubstr(c.says));
    EXPECT_FALSE(fs::exists(request.path));
    EXPECT_EQ(run(repo, {"branch", "--list", branch}), "");
    EXPECT_THAT(run(repo, {"worktree", "list", "--porcelain"}),
                Not(HasSubstr(request.path.native())));

    c.uninstall();
    EXPECT_TRUE(worktree::create_worktree(request)) << "the same request goes through";
    EXPECT_EQ(branch_of(request.path), branch);
  }
}

TEST_F(WorktreeTest, CreateThatCannotTakeBackWhatGitMadeSaysSo) {
  const fs::path repo = make_repo("r");
  morv_testing::write_executable(repo / ".git" / "hooks" / "post-checkout",
                                 "#!/bin/sh\necho hook broke >&2\nexit 1\n");
  use_fake_git(
      "if [ \"$2 $3\" = 'worktree remove' ]; then echo 'fatal: stuck' >&2; exit 128; fi\n"
      "exec '" +
      sandbox_.git_program() + "' \"$@\"");
  const fs::path path = root() / "worktrees" / "feat";
  const auto made = worktree::create_worktree(
      {.repo = repo, .branch = BranchName("feat"), .path = path, .base = BaseRef("main")});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind(), GitError::Kind::Other);
  EXPECT_THAT(made.error().message(), StartsWith("git failed (1): "));
  EXPECT_THAT(made.error().message(),
              HasSubstr("hook broke; could not remove the worktree git made at " + path.native() +
                        ": git failed (128): fatal: stuck"));
}

TEST_F(WorktreeTest, DiscardTakesBackACreationSoItCanBeMadeAgain) {
  const fs::path repo = make_repo("r");
  const NewWorktree request{.repo = repo,
                            .branch = BranchName("feat/a"),
                            .path = root() / "worktrees" / "r" / "feat-a",
                            .base = BaseRef("main")};
  ASSERT_TRUE(worktree::create_worktree(request));
  testing::write_file(request.path / "untracked", "left by a checkout hook\n");

  const auto discarded = worktree::discard_created_worktree(request);
  ASSERT_TRUE(discarded) << discarded.error().message();
  EXPECT_FALSE(fs::exists(request.path));
  EXPECT_EQ(run(repo, {"branch", "--list", "feat/a"}), "");
  EXPECT_TRUE(worktree::create_worktree(request));
}

TEST_F(WorktreeTest, CreateRefusesBeforeRunningGit) {
  const fs::path repo = make_repo("r");
  const fs::path log = root() / "git-ran";
  fs::create_directories(root() / "taken");
  fs::create_directory_symlink(root() / "missing-target", root() / "dangling");
  use_fake_git("echo ran >> '" + log.string() + "'");

  struct Case {
    const char* name;
    std::string branch, base;
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {"existing path", "b", "main", root() / "taken",
       "path already exists: " + (root() / "taken").string()},
      {"branch read as an option", "--lock", "main", root() / "new" / "a",
       "branch name must not begin with '-': --lock"},
      {"short option as branch", "-f", "main", root() / "new" / "b",
       "branch name must not begin with '-': -f"},
      {"base read as an option", "b", "--orphan", root() / "new" / "c",
       "base branch must not begin with '-': --orphan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = worktree::create_worktree(
        {.repo = repo, .branch = BranchName(c.branch), .path = c.path, .base = BaseRef(c.base)});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind(), GitError::Kind::Other);
    EXPECT_EQ(made.error().message(), c.message);
  }
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(root() / "new"));  // nothing created either

  // A dangling link counts as absent: git is asked (whether the branch
  // exists, then to add the worktree).
  EXPECT_TRUE(worktree::create_worktree({.repo = repo,
                                         .branch = BranchName("b"),
                                         .path = root() / "dangling",
                                         .base = BaseRef("main")}));
  EXPECT_EQ(testing::read_file(log), "ran\nran\n");
}

TEST_F(WorktreeTest, RemoveArgumentsAndForce) {
  const fs::path log = root() / "args";
  use_fake_git("printf '%s|' \"$@\" > '" + log.string() + "'");
  ASSERT_TRUE(worktree::remove_worktree(root(), "/w/a b", true));
  EXPECT_EQ(testing::read_file(log), "--no-optional-locks|worktree|remove|--force|/w/a b|");
  // A path that is not UTF-8 reaches git byte for byte: a replaced byte
  // would name another directory.
  ASSERT_TRUE(worktree::remove_worktree(root(), "/w/\xFFx", false));
  EXPECT_EQ(testing::read_file(log), "--no-optional-locks|worktree|remove|/w/\xFFx|");
}

TEST_F(WorktreeTest, RemoveRefusesADirtyWorktreeUnlessForced) {
  const fs::path repo = make_repo("r");
  const fs::path path = root() / "w";
  add_worktree(repo, path, "w");
  testing::write_file(path / "scratch.txt", "x\n");

  const auto refused = worktree::remove_worktree(repo, path, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), GitError::Kind::CommandFailed);
  EXPECT_THAT(refused.error().message(), StartsWith("git failed (128): fatal:"));
  EXPECT_TRUE(fs::exists(path));
  ASSERT_TRUE(worktree::remove_worktree(repo, path, true));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace morv_git
