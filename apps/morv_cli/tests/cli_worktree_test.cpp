// Black-box: wt list / new / remove on real repositories, with the threads
// of registered projects kept in step.
#include <gmock/gmock.h>

#include <thread>

#include "cli_fixture.hpp"

namespace morv_cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

class CliWorktree : public CliFixture {
 protected:
  std::filesystem::path registered_app() {
    auto app = make_repo("app");
    EXPECT_EQ(cli({"project", "add", "app"}).exit_code, 0);
    return app;
  }
  std::string project_list() { return cli({"project", "list"}).out; }

  // A stand-in git that, the first time it is asked for `git worktree
  // <verb>`, runs morv-cli with `nested` (output to root/intercepted)
  // before or after the real git's run.
  void intercept_git(const std::string& verb, const std::string& nested, bool nested_first) {
    const std::string real = "'" + sandbox_.git_program() + "'";
    const std::string output = "'" + (root_ / "intercepted").string() + "'";
    const std::string held = "'" + (root_ / "held-output").string() + "'";
    const std::string run_nested = "  '" MORV_CLI_BINARY "' " + nested + " > " + output + " 2>&1\n";
    std::filesystem::remove(root_ / "intercepted");
    write_script("git", "if [ \"$2\" = worktree ] && [ \"$3\" = " + verb + " ] && [ ! -e " +
                            output + " ]; then\n" +
                            (nested_first ? run_nested + "  exec " + real + " \"$@\"\n"
                                          : "  " + real + " \"$@\" > " + held + " || exit $?\n" +
                                                run_nested + "  exec cat " + held + "\n") +
                            "fi\nexec " + real + " \"$@\"\n");
  }
};

TEST_F(CliWorktree, NewCreatesBranchWorktreeAndThreadThenListShowsIt) {
  const auto app = registered_app();
  const auto wt = root_ / "worktrees" / "app" / "feat-a";
  Finished f = cli({"wt", "new", "feat/a"}, app);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(f.out, "repo  " + app.string() + "\nbase  main\npath  " + wt.string() +
                       "\ncreated worktree feat/a from main\n");
  EXPECT_EQ(git(wt, {"symbolic-ref", "--short", "HEAD"}), "feat/a\n");
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=2\t"));
  EXPECT_THAT(read_file(state_file()), HasSubstr("\"feat-a\""));

  git(app, {"worktree", "add", "-q", "--detach", (root_ / "detached").string()});
  Finished list = cli({"wt", "list", "--repo", app.string()});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const auto lines = lines_of(list.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], app.string() + "\tmain\tmain=true\tlocked=false");
  EXPECT_THAT(lines, UnorderedElementsAre(
                         app.string() + "\tmain\tmain=true\tlocked=false",
                         (root_ / "detached").string() + "\tdetached\tmain=false\tlocked=false",
                         wt.string() + "\tfeat/a\tmain=false\tlocked=false"));
}

// Each command registers its thread in a file the others are rewriting at
// the same time; every thread must be there, under the right project.
TEST_F(CliWorktree, ConcurrentNewWorktreesEachKeepTheirThread) {
  const auto app = registered_app();
  constexpr int kCount = 10;
  std::vector<Finished> results(kCount);
  std::vector<std::thread> runs;
  for (int i = 0; i < kCount; ++i) {
    runs.emplace_back([&, i] {
      results[static_cast<std::size_t>(i)] = cli({"wt", "new", "w" + std::to_string(i)}, app);
    });
  }
  for (std::thread& run : runs) run.join();
  for (const Finished& r : results) ASSERT_EQ(r.exit_code, 0) << r.err;

  EXPECT_EQ(project_list(), "app\t" + app.string() + "\tthreads=11\tquick=Some(\"main\")\n");
  const std::string state = read_file(state_file());
  for (int i = 0; i < kCount; ++i) {
    EXPECT_THAT(state, HasSubstr("\"title\": \"w" + std::to_string(i) + "\""));
  }
}

TEST_F(CliWorktree, PathOnlyAndExistingPathStopBeforeCreating) {
  const auto app = registered_app();
  const auto wt_b = root_ / "worktrees" / "app" / "b";
  Finished dry = cli({"wt", "new", "b", "--path-only"}, app);
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_EQ(dry.out, "repo  " + app.string() + "\nbase  main\npath  " + wt_b.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(wt_b));
  EXPECT_EQ(git(app, {"branch", "--list", "b"}), "");
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=1\t"));

  std::filesystem::create_directories(wt_b);
  Finished exists = cli({"wt", "new", "b"}, app);
  EXPECT_EQ(exists.exit_code, 1);
  EXPECT_EQ(lines_of(exists.out).size(), 3u) << "the three lines stay on standard output";
  EXPECT_EQ(exists.err, "Error: path already exists: " + wt_b.string() + "\n");
  EXPECT_EQ(git(app, {"branch", "--list", "b"}), "") << "git was not run";
}

// The state file cannot be saved (here its lock cannot be opened, as in a
// read-only data directory): the worktree and branch git made are taken
// back, so nothing is left without its thread and a retry goes through.
TEST_F(CliWorktree, NewWhoseSaveFailsTakesBackTheWorktreeAndBranch) {
  const auto app = registered_app();
  const auto wt = root_ / "worktrees" / "app" / "feat-a";
  const auto lock = state_file().string() + ".lock";
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);

  Finished failed = cli({"wt", "new", "feat/a"}, app);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_THAT(failed.err, StartsWith("Error: io: "));
  EXPECT_THAT(failed.out, Not(HasSubstr("created worktree")));
  EXPECT_FALSE(std::filesystem::exists(wt));
  EXPECT_EQ(git(app, {"branch", "--list", "feat/a"}), "");
  EXPECT_EQ(git(app, {"worktree", "list", "--porcelain"}).find(wt.string()), std::string::npos);

  std::filesystem::remove(lock);
  Finished retried = cli({"wt", "new", "feat/a"}, app);
  ASSERT_EQ(retried.exit_code, 0) << retried.err;
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=2\t"));
}

// A post-checkout hook that fails (here the user's global one) makes git
// fail after it made the worktree and branch: the command fails with git's
// text and leaves nothing, so a retry once the hook is mended goes through.
TEST_F(CliWorktree, NewWhoseCheckoutHookFailsLeavesNothingBehind) {
  const auto app = registered_app();
  const auto wt = root_ / "worktrees" / "app" / "feat";
  const auto hooks = make_dir("hooks");
  morv_testing::write_executable(hooks / "post-checkout",
                                 "#!/bin/sh\necho hook broke >&2\nexit 1\n");
  git(app, {"config", "--global", "core.hooksPath", hooks.string()});

  Finished failed = cli({"wt", "new", "feat"}, app);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_THAT(failed.err, StartsWith("Error: git failed (1): "));
  EXPECT_THAT(failed.err, HasSubstr("hook broke"));
  EXPECT_THAT(failed.out, Not(HasSubstr("created worktree")));
  EXPECT_FALSE(std::filesystem::exists(wt));
  EXPECT_EQ(git(app, {"branch", "--list", "feat"}), "");
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=1\t"));

  git(app, {"config", "--global", "--unset", "core.hooksPath"});
  Finished retried = cli({"wt", "new", "feat"}, app);
  ASSERT_EQ(retried.exit_code, 0) << retried.err;
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=2\t"));
}

TEST_F(CliWorktree, BaseComesFromOptionThenQuickBaseThenDefault) {
  const auto app = make_repo("app");
  git(app, {"branch", "dev"});
  git(app, {"branch", "release"});
  ASSERT_EQ(cli({"project", "add", "app", "--quick-base", "dev"}).exit_code, 0);
  EXPECT_THAT(cli({"wt", "new", "x", "--path-only"}, app).out, HasSubstr("\nbase  dev\n"));
  EXPECT_THAT(cli({"wt", "new", "y", "--path-only", "--base", "release"}, app).out,
              HasSubstr("\nbase  release\n"));

  const auto other = make_repo("other");
  EXPECT_THAT(cli({"wt", "new", "z", "--path-only", "--repo", other.string()}).out,
              HasSubstr("\nbase  main\n"))
      << "unregistered: the resolved default base";
}

TEST_F(CliWorktree, NoBaseAtAllFailsBeforeAnyLine) {
  const auto trunk = make_repo("trunk", "trunk");
  Finished f = cli({"wt", "new", "x"}, trunk);
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(f.err, "Error: no base: pass --base or set quick base\n");
}

TEST_F(CliWorktree, UnregisteredRepositoryOrUnreadableStateRegistersNoThread) {
  const auto app = make_repo("app");
  Finished unregistered = cli({"wt", "new", "u"}, app);
  ASSERT_EQ(unregistered.exit_code, 0) << unregistered.err;
  EXPECT_TRUE(std::filesystem::exists(root_ / "worktrees" / "app" / "u"));

  write_file(state_file(), "{ not json");
  Finished broken = cli({"wt", "new", "v"}, app);
  ASSERT_EQ(broken.exit_code, 0) << broken.err;
  EXPECT_TRUE(std::filesystem::exists(root_ / "worktrees" / "app" / "v"));
  EXPECT_EQ(read_file(state_file()), "{ not json") << "left as it was";
}

TEST_F(CliWorktree, NewLooksTheProjectUpAgainInTheFreshRead) {
  // While git creates the worktree the desktop program replaces the state
  // file: the project was removed and added again under a new id.
  const auto app = registered_app();
  const std::string old_state = read_file(state_file());
  const std::string new_id = "11111111-2222-4333-8444-555555555555";
  std::string swapped = old_state;
  const auto id_at = old_state.find("\"id\": \"") + 7;
  const std::string old_id = old_state.substr(id_at, 36);
  for (auto at = swapped.find(old_id); at != std::string::npos; at = swapped.find(old_id)) {
    swapped.replace(at, old_id.size(), new_id);
  }
  write_file(root_ / "swapped.json", swapped);
  write_script("git", "if [ \"$2\" = worktree ] && [ \"$3\" = add ]; then cp \"" +
                          (root_ / "swapped.json").string() + "\" \"" + state_file().string() +
                          "\"; fi\nexec " + sandbox_.git_program() + " \"$@\"\n");

  Finished f = cli({"wt", "new", "fresh"}, app);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  const std::string state = read_file(state_file());
  EXPECT_THAT(state, Not(HasSubstr(old_id)));
  EXPECT_THAT(state, HasSubstr("\"fresh\""));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=2\t"));
}

TEST_F(CliWorktree, RemoveRefusesADirtyWorktreeUntilForced) {
  const auto app = registered_app();
  const auto wt = root_ / "worktrees" / "app" / "dirty";
  ASSERT_EQ(cli({"wt", "new", "dirty"}, app).exit_code, 0);
  write_file(wt / "scratch.txt", "uncommitted");

  Finished refused = cli({"wt", "remove", wt.string()}, app);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, StartsWith("Error: git failed (128): fatal: "));
  EXPECT_TRUE(std::filesystem::exists(wt));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=2\t")) << "the thread stays";

  Finished forced = cli({"wt", "remove", "--force", wt.string()}, app);
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(forced.out, "removed " + wt.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(wt));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=1\t"));
}

TEST_F(CliWorktree, RemoveOfANonWorktreeIsGitsError) {
  const auto app = registered_app();
  make_dir("plain-dir");
  Finished f = cli({"wt", "remove", (root_ / "plain-dir").string()}, app);
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_THAT(f.err, StartsWith("Error: git failed (128): fatal: "));
}

// `project add` lists the worktrees, then saves their threads; `wt remove`
// looks up the thread, removes the worktree, then removes the thread. The
// stand-in git runs the other command at the worst point of each, once.
TEST_F(CliWorktree, ProjectAddRacingWtRemoveLeavesNoThreadForTheRemovedWorktree) {
  const auto app = registered_app();
  const auto x = root_ / "x";
  git(app, {"worktree", "add", "-q", "-b", "x", x.string()});
  ASSERT_EQ(cli({"project", "add", "app"}).exit_code, 0);
  ASSERT_THAT(project_list(), HasSubstr("\tthreads=2\t"));

  // Right after `project add` has listed x, `wt remove x` runs whole.
  intercept_git("list", "wt remove '" + x.string() + "' --repo '" + app.string() + "'", false);
  Finished added = cli({"project", "add", "app"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(read_file(root_ / "intercepted"), "removed " + x.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(x));
  EXPECT_THAT(read_file(state_file()), Not(HasSubstr(x.string() + "\"")));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=1\t"));

  // Right before git removes y, made outside and not yet registered, a
  // `project add` gives it a thread.
  const auto y = root_ / "y";
  git(app, {"worktree", "add", "-q", "-b", "y", y.string()});
  intercept_git("remove", "project add '" + app.string() + "'", true);
  Finished removed = cli({"wt", "remove", y.string()}, app);
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_THAT(read_file(root_ / "intercepted"), HasSubstr("existing Git project"));
  EXPECT_FALSE(std::filesystem::exists(y));
  EXPECT_THAT(read_file(state_file()), Not(HasSubstr(y.string() + "\"")));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=1\t"));
}

// Deleted by hand and pruned, a worktree is no worktree to git, so git
// cannot remove it; its thread still goes, and the command says so.
TEST_F(CliWorktree, RemoveOfAWorktreeAlreadyGoneRemovesItsThread) {
  const auto app = registered_app();
  const auto wt = root_ / "worktrees" / "app" / "gone";
  ASSERT_EQ(cli({"wt", "new", "gone"}, app).exit_code, 0);
  std::filesystem::remove_all(wt);
  git(app, {"worktree", "prune"});

  Finished removed = cli({"wt", "remove", wt.string()}, app);
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_EQ(removed.out, "worktree " + wt.string() + " was already gone; removed its thread\n");
  EXPECT_EQ(removed.err, "");
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=1\t"));

  // Nothing left to remove: git's refusal is the answer again.
  Finished again = cli({"wt", "remove", wt.string()}, app);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_THAT(again.err, StartsWith("Error: git failed (128): fatal: "));
}

TEST_F(CliWorktree, RemoveRelativePathFromTheTopLevel) {
  const auto app = registered_app();
  ASSERT_EQ(cli({"wt", "new", "rel"}, app).exit_code, 0);
  Finished f = cli({"wt", "remove", "../worktrees/app/rel"}, app);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(f.out, "removed ../worktrees/app/rel\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "worktrees" / "app" / "rel"));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=1\t"));
}

TEST_F(CliWorktree, RemoveRelativePathMeansTheSameWorktreeToGitAndToTheThreads) {
  // "../x" from worktrees/app/here names worktrees/app/x; read against the
  // repository's top level it would name the other worktree at <root>/x.
  const auto app = registered_app();
  const auto near = root_ / "worktrees" / "app" / "x";
  const auto far = root_ / "x";
  ASSERT_EQ(cli({"wt", "new", "x"}, app).exit_code, 0);
  git(app, {"worktree", "add", "-q", "-b", "far", far.string()});
  ASSERT_EQ(cli({"project", "add", "app"}).exit_code, 0);
  ASSERT_THAT(project_list(), HasSubstr("\tthreads=3\t"));
  const auto here = make_dir("worktrees/app/here");

  Finished f = cli({"wt", "remove", "../x", "--repo", app.string()}, here);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(f.out, "removed ../x\n");
  EXPECT_FALSE(std::filesystem::exists(near));
  EXPECT_TRUE(std::filesystem::exists(far));
  const std::string state = read_file(state_file());
  EXPECT_THAT(state, Not(HasSubstr(near.string())));
  EXPECT_THAT(state, HasSubstr(far.string()));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=2\t"));
}

TEST_F(CliWorktree, RepositoryPathWithATrailingBlankIsTheOneUsed) {
  // A sibling without the blank must not receive the branch or worktree.
  const auto sibling = make_repo("sp");
  const auto repo = make_repo("sp ");
  const auto wt = root_ / "worktrees" / "sp " / "zz";
  Finished f = cli({"wt", "new", "zz"}, repo);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(f.out, "repo  " + repo.string() + "\nbase  main\npath  " + wt.string() +
                       "\ncreated worktree zz from main\n");
  EXPECT_EQ(git(wt, {"symbolic-ref", "--short", "HEAD"}), "zz\n");
  EXPECT_EQ(git(repo, {"branch", "--list", "--format=%(refname:short)", "zz"}), "zz\n");
  EXPECT_EQ(git(sibling, {"branch", "--list", "zz"}), "");
}

TEST_F(CliWorktree, PathsThatAreNotUtf8AreRefusedBeforeSaving) {
  // The state file holds UTF-8 only: such a path would be stored as a
  // different one, so the command refuses it and names it.
  const auto odd = make_repo("gr\xfe");
  Finished project = cli({"project", "add", odd.string()});
  EXPECT_EQ(project.exit_code, 1);
  EXPECT_EQ(project.err,
            "Error: project path is not valid UTF-8: " + (root_ / "gr\uFFFD").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(state_file()));
}

// Such a worktree cannot be stored, but it must not keep the project's
// other worktrees from their threads, wherever git lists it.
TEST_F(CliWorktree, AWorktreeAtAPathThatIsNotUtf8IsSkippedWithAWarning) {
  const auto app = make_repo("app");
  git(app, {"worktree", "add", "-q", "-b", "a", (root_ / "a").string()});
  git(app, {"worktree", "add", "-q", "-b", "w", (root_ / "w\xff").string()});
  git(app, {"worktree", "add", "-q", "-b", "z", (root_ / "z").string()});
  Finished added = cli({"project", "add", "app"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.err, "warning: worktree path is not valid UTF-8; no thread recorded: " +
                           (root_ / "w\uFFFD").string() + "\n");
  EXPECT_THAT(lines_of(added.out).back(), StartsWith("added Git project  path=" + app.string()));
  const std::string state = read_file(state_file());
  EXPECT_THAT(state, Not(HasSubstr("w\uFFFD")));
  EXPECT_THAT(state, HasSubstr("\"path\": \"" + (root_ / "a").string() + "\""));
  EXPECT_THAT(state, HasSubstr("\"path\": \"" + (root_ / "z").string() + "\""));
  EXPECT_THAT(project_list(), HasSubstr("\tthreads=3\t"));
}

TEST_F(CliWorktree, MissingRepoDirectoryIsNamed) {
  const auto missing = root_ / "no-such-dir";
  Finished f = cli({"wt", "list", "--repo", missing.string()});
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_EQ(f.err, "Error: open repository directory " + missing.string() +
                       "\n\nCaused by:\n    No such file or directory\n");
}

}  // namespace
}  // namespace morv_cli_test
