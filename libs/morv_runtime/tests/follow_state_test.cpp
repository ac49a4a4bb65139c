// Following another program's saves: the command-line tool adds projects
// and worktrees to the state file the desktop runtime has open. What the
// file holds must reach the snapshot, worktree rows included, whether the
// runtime notices the new file itself or takes it in during a change of
// its own.
#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace morv_runtime::testing {
namespace {

namespace cmd = morv_core::command;
using morv_core::ProjectKind;

class FollowState : public RuntimeFixture {
 protected:
  // A repository added through the runtime's own request.
  morv_core::Project add_here(const std::string& name) {
    make_repo(root() / name);
    return add_project(root() / name);
  }

  // What `project add` of the command-line tool saves for a repository.
  morv_core::ProjectId add_elsewhere(const fs::path& repo) {
    make_repo(repo);
    auto other = morv_store::Store::open(state_path());
    EXPECT_TRUE(other.has_value());
    auto id = other->add_project(morv_core::Project::make(repo.filename().string(), repo))->id;
    EXPECT_TRUE(other->ensure_git_thread(id, repo, repo.filename().string()));
    return id;
  }

  // What `wt new` saves: a worktree made by git and its thread.
  void worktree_elsewhere(const morv_core::ProjectId& project, const fs::path& repo,
                          const fs::path& dir) {
    git(repo, "worktree add -q -b " + dir.filename().string() + " " + quoted(dir));
    auto other = morv_store::Store::open(state_path());
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(other->ensure_git_thread(project, dir, dir.filename().string()));
  }

  // Worktree count per project of the snapshot, by name.
  std::map<std::string, std::size_t> listed() {
    std::map<std::string, std::size_t> out;
    for (const auto& ps : rt().snapshot().projects) out[ps.project.name] = ps.worktrees.size();
    return out;
  }
};

TEST_F(FollowState, AReplacedFileIsTakenInWithTheWorktreesOfItsThreads) {
  const auto mine = add_here("mine");
  EXPECT_FALSE(rt().state_file_changed());

  const auto theirs = add_elsewhere(root() / "theirs");
  worktree_elsewhere(mine.id, root() / "mine", root() / "mine-feat");
  EXPECT_TRUE(rt().state_file_changed());
  take_events();

  must(cmd::FollowStateFile{});

  EXPECT_FALSE(rt().state_file_changed());
  EXPECT_EQ(listed(), (std::map<std::string, std::size_t>{{"mine", 2}, {"theirs", 1}}));
  EXPECT_EQ(threads_of(theirs).size(), 1u);
  EXPECT_FALSE(events_of<morv_core::event::ProjectsChanged>(take_events()).empty());
}

// A change of the runtime's own re-reads the file first: the new records
// arrive without their worktrees unless that re-read is followed too.
TEST_F(FollowState, AFileTakenInByAChangeOfItsOwnIsFollowedToo) {
  const auto mine = add_here("mine");
  add_elsewhere(root() / "theirs");
  must(cmd::SetQuickBase{mine.id, "main"});
  EXPECT_EQ(listed(), (std::map<std::string, std::size_t>{{"mine", 1}, {"theirs", 0}}));

  EXPECT_TRUE(rt().state_file_changed());
  must(cmd::FollowStateFile{});
  EXPECT_EQ(listed(), (std::map<std::string, std::size_t>{{"mine", 1}, {"theirs", 1}}));
}

TEST_F(FollowState, WorktreesAndProjectsRemovedElsewhereLeaveTheCache) {
  const auto mine = add_here("mine");
  const auto gone = add_here("gone");
  git(root() / "mine", "worktree add -q -b side " + quoted(root() / "side"));
  must(cmd::RefreshProject{mine.id});
  ASSERT_EQ(listed()["mine"], 2u);

  {  // `wt remove` and `project remove` of another program
    git(root() / "mine", "worktree remove " + quoted(root() / "side"));
    auto other = morv_store::Store::open(state_path());
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(other->remove_thread(other->thread_for_git_worktree(mine.id, root() / "side")->id));
    ASSERT_TRUE(other->remove_project(gone.id));
  }
  must(cmd::FollowStateFile{});

  EXPECT_EQ(listed(), (std::map<std::string, std::size_t>{{"mine", 1}}));
  EXPECT_EQ(rt().worktrees().lock()->count(gone.id), 0u);
}

// Nothing changed: no git runs and nothing is written.
TEST_F(FollowState, AnUnchangedFileRefreshesNothing) {
  add_here("mine");
  const auto written = state_stamp();
  fs::create_directories(root() / "empty-path");
  process_env_.set("PATH", (root() / "empty-path").string());

  must(cmd::FollowStateFile{});
  EXPECT_EQ(state_stamp(), written);
}

}  // namespace
}  // namespace morv_runtime::testing
