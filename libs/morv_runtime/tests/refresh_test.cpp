// Refreshing projects on real repositories: the worktree cache and one
// thread per worktree, written once and never again while nothing changes.
#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

namespace fs = std::filesystem;
using morv_core::ProjectKind;
using testing::events_of;
using testing::sh;
using testing::write_executable;

class Refresh : public testing::RuntimeFixture {
 protected:
  std::vector<std::string> thread_titles(morv_core::ProjectId project) {
    std::vector<std::string> titles;
    for (const auto& thread : rt().store()->lock()->threads_for_project(project)) {
      titles.push_back(thread.title);
    }
    return titles;
  }
  std::vector<morv_core::WorktreeView> cached(morv_core::ProjectId project) {
    auto cache = rt().worktrees().lock();
    auto it = cache->find(project);
    return it == cache->end() ? std::vector<morv_core::WorktreeView>{} : it->second;
  }
};

TEST_F(Refresh, GitProjectGetsOneThreadPerWorktreeAndWritesNothingTheSecondTime) {
  auto repo = empty_repo("repo");
  sh("git -C '" + repo.string() + "' worktree add -q -b feat '" + (dir_ / "wt-feat").string() +
     "'");
  auto p = add_project(repo, ProjectKind::Git, "repo");
  take_events();

  ASSERT_TRUE(rt().refresh_project(p));
  EXPECT_EQ(thread_titles(p), (std::vector<std::string>{"repo", "wt-feat"}));
  auto worktrees = cached(p);
  ASSERT_EQ(worktrees.size(), 2u);
  EXPECT_TRUE(worktrees[0].is_main);
  EXPECT_EQ(rt().snapshot().projects[0].worktrees, worktrees);
  auto events = take_events();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events_of<morv_core::event::ProjectsChanged>(events).size(), 1u);
  EXPECT_EQ(
      events_of<morv_core::event::ProjectsChanged>(events)[0].snapshot.projects[0].threads.size(),
      2u);

  auto written = state_stamp();
  ASSERT_TRUE(rt().refresh_project(p));
  EXPECT_EQ(state_stamp(), written);
  EXPECT_EQ(thread_titles(p).size(), 2u);
  EXPECT_EQ(events_of<morv_core::event::ProjectsChanged>(take_events()).size(), 1u);
}

TEST_F(Refresh, WorktreeRemovedOutsideLeavesItsThread) {
  auto repo = empty_repo("repo");
  auto wt = dir_ / "wt-gone";
  sh("git -C '" + repo.string() + "' worktree add -q -b gone '" + wt.string() + "'");
  auto p = add_project(repo, ProjectKind::Git, "repo");
  ASSERT_TRUE(rt().refresh_project(p));
  sh("git -C '" + repo.string() + "' worktree remove '" + wt.string() + "'");

  ASSERT_TRUE(rt().refresh_project(p));
  EXPECT_EQ(cached(p).size(), 1u);
  EXPECT_EQ(thread_titles(p), (std::vector<std::string>{"repo", "wt-gone"}));
}

// Another program removes a worktree (and would remove its thread) between
// the listing and the saving of the threads: the stand-in git removes it
// right after listing. The worktree must not get a thread back.
TEST_F(Refresh, AWorktreeRemovedAfterTheListingGetsNoThread) {
  auto repo = empty_repo("repo");
  auto wt = dir_ / "wt-raced";
  sh("git -C '" + repo.string() + "' worktree add -q -b raced '" + wt.string() + "'");
  auto p = add_project(repo, ProjectKind::Git, "repo");
  const fs::path bin = dir_ / "bin";
  const std::string real_git = git_->git_program();
  write_executable(bin / "git",
                   "#!/bin/sh\n"
                   "if [ \"$2\" = worktree ] && [ \"$3\" = list ]; then\n"
                   "  '" +
                       real_git + "' \"$@\" > '" + (dir_ / "listing").string() +
                       "' || exit $?\n"
                       "  '" +
                       real_git + "' -C '" + repo.string() + "' worktree remove '" + wt.string() +
                       "' 2>/dev/null\n"
                       "  exec cat '" +
                       (dir_ / "listing").string() +
                       "'\n"
                       "fi\n"
                       "exec '" +
                       real_git + "' \"$@\"\n");
  process_env_.set("PATH", bin.string() + ":" + std::getenv("PATH"));

  ASSERT_TRUE(rt().refresh_project(p));
  EXPECT_FALSE(fs::exists(wt));
  EXPECT_EQ(cached(p).size(), 2u) << "listed before it went";
  EXPECT_EQ(thread_titles(p), (std::vector<std::string>{"repo"}));
}

TEST_F(Refresh, FailedListingKeepsTheCacheAndSendsNothing) {
  auto repo = empty_repo("repo");
  auto p = add_project(repo, ProjectKind::Git, "repo");
  ASSERT_TRUE(rt().refresh_project(p));
  auto before = cached(p);
  ASSERT_EQ(before.size(), 1u);
  std::filesystem::remove_all(repo / ".git");
  take_events();
  auto written = state_stamp();

  auto result = rt().refresh_project(p);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message().starts_with("git failed (")) << result.error().message();
  EXPECT_EQ(cached(p), before);
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(state_stamp(), written);

  auto unknown = morv_core::ProjectId::random();
  EXPECT_EQ(rt().refresh_project(unknown).error().message(),
            "project not found: " + unknown.to_string());
}

TEST_F(Refresh, DirectoryProjectGetsExactlyOneFirstThread) {
  auto project_dir = dir_ / "plain";
  std::filesystem::create_directories(project_dir);
  auto p = add_project(project_dir, ProjectKind::Directory, "plain");

  ASSERT_TRUE(rt().refresh_project(p));
  EXPECT_EQ(thread_titles(p), std::vector<std::string>{"Thread 1"});
  EXPECT_TRUE(cached(p).empty());
  EXPECT_EQ(rt().worktrees().lock()->count(p), 1u);  // an entry, empty
  auto written = state_stamp();
  ASSERT_TRUE(rt().refresh_project(p));
  EXPECT_EQ(state_stamp(), written);
  EXPECT_EQ(thread_titles(p).size(), 1u);

  // A project whose only thread works elsewhere is left alone.
  auto other_dir = dir_ / "other";
  std::filesystem::create_directories(other_dir);
  auto q = add_project(other_dir, ProjectKind::Directory, "other");
  ASSERT_TRUE(rt().store()->lock()->create_directory_thread(q, project_dir, "elsewhere"));
  ASSERT_TRUE(rt().refresh_project(q));
  EXPECT_EQ(thread_titles(q), std::vector<std::string>{"elsewhere"});
}

TEST_F(Refresh, MissingDirectoryIsAnError) {
  struct Case {
    const char* why;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"absent", [](const std::filesystem::path&) {}},
      {"a file", [](const std::filesystem::path& p) { testing::write_file(p, "x"); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto path = dir_ / ("missing-" + std::to_string(n++));
    c.make(path);
    auto p = add_project(path, ProjectKind::Directory, "missing");
    auto result = rt().refresh_project(p);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "project directory is missing: " + path.string());
    EXPECT_TRUE(thread_titles(p).empty());
  }
  // A link to a directory counts as the directory.
  std::filesystem::create_directories(dir_ / "target");
  std::filesystem::create_directory_symlink(dir_ / "target", dir_ / "link");
  EXPECT_TRUE(rt().refresh_project(add_project(dir_ / "link", ProjectKind::Directory, "l")));
}

TEST_F(Refresh, ThreadTitlesComeFromTheWorktreeDirectoryName) {
  auto p = add_project(dir_ / "r", ProjectKind::Git, "r");
  auto view = [](std::filesystem::path path) {
    morv_core::WorktreeView v;
    v.path = std::move(path);
    return v;
  };
  for (const char* name : {"feature-x", "trailing", "up"}) fs::create_directories(dir_ / name);
  std::vector<morv_core::WorktreeView> list = {
      view(dir_ / "feature-x"),
      view(dir_ / "trailing" / ""),
      view("/"),
      view(dir_ / "up" / ".."),
  };
  auto reconciled = rt().reconcile_project_threads(p, ProjectKind::Git, dir_ / "r", list);
  ASSERT_TRUE(reconciled) << reconciled.error().message();
  EXPECT_EQ(thread_titles(p),
            (std::vector<std::string>{"feature-x", "trailing", "worktree", "worktree"}));
  // An empty list changes nothing.
  auto written = state_stamp();
  ASSERT_TRUE(rt().reconcile_project_threads(p, ProjectKind::Git, dir_ / "r", {}));
  EXPECT_EQ(state_stamp(), written);
}

TEST_F(Refresh, FailedSaveKeepsTheNewCacheAndEarlierThreads) {
  auto repo = empty_repo("repo");
  sh("git -C '" + repo.string() + "' worktree add -q -b two '" + (dir_ / "wt-two").string() + "'");
  auto p = add_project(repo, ProjectKind::Git, "repo");
  ops_.fail(morv_testing::FaultyFileOps::Step::Rename);
  auto result = rt().refresh_project(p);
  ops_.heal();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message().starts_with("io: "));
  EXPECT_EQ(cached(p).size(), 2u);
  EXPECT_TRUE(thread_titles(p).empty());
}

}  // namespace
}  // namespace morv_runtime
