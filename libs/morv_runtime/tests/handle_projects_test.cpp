// Projects and directory threads through `Runtime::handle`, on real git
// repositories: adding (from anywhere inside a repository), removing,
// quick bases, directory threads and thread selection.
#include <gtest/gtest.h>

#include <algorithm>

#include "morv_core/log.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime::testing {
namespace {

namespace cmd = morv_core::command;
using morv_core::ProjectKind;

class HandleProjects : public RuntimeFixture {};

TEST_F(HandleProjects, AddingFromASubdirectoryRegistersTheMainWorktreeWithAThreadPerWorktree) {
  auto repo = root() / "src" / "app";
  make_repo(repo);
  fs::create_directories(repo / "lib" / "deep");
  git(repo, "worktree add -q -b side " + quoted(root() / "side-tree"));

  auto project = add_project(repo / "lib" / "deep");

  EXPECT_EQ(project.main_path, fs::canonical(repo));
  EXPECT_EQ(project.name, "app");
  EXPECT_EQ(project.kind, ProjectKind::Git);
  EXPECT_EQ(project.quick_base, std::optional<std::string>("main"));
  auto threads = threads_of(project.id);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0].title, "app");
  EXPECT_EQ(threads[1].title, "side-tree");
  auto sel = selection();
  EXPECT_EQ(sel.thread_id, threads[0].id);
  EXPECT_EQ(sel.project_id, project.id);
  EXPECT_EQ(sel.workspace_path, fs::canonical(repo));
  EXPECT_EQ(data().last_selected_thread_id, threads[0].id);
  auto events = take_events();
  EXPECT_EQ(notices(events), std::vector<std::string>{"Git project added"});
  EXPECT_FALSE(events_of<morv_core::event::ProjectsChanged>(events).empty());
  EXPECT_EQ(rt().snapshot().projects.at(0).worktrees.size(), 2u);

  // The linked worktree belongs to the same project: nothing new, and the
  // main worktree's thread is selected again.
  must(cmd::SelectThread{threads[1].id, false});
  take_events();
  must(cmd::AddProject{root() / "side-tree"});
  EXPECT_EQ(data().projects.size(), 1u);
  EXPECT_EQ(threads_of(project.id).size(), 2u);
  EXPECT_EQ(selection().thread_id, threads[0].id);
  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Project already added"});
}

TEST_F(HandleProjects, APlainDirectoryBecomesADirectoryProjectWithOneThread) {
  auto dir = root() / "notes";
  fs::create_directories(dir);

  auto project = add_project(dir);

  EXPECT_EQ(project.kind, ProjectKind::Directory);
  EXPECT_EQ(project.quick_base, std::nullopt);
  auto threads = threads_of(project.id);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0].title, "Thread 1");
  EXPECT_FALSE(threads[0].workspace.is_git_worktree());
  EXPECT_EQ(selection().thread_id, threads[0].id);
  EXPECT_EQ(notices(take_events()),
            std::vector<std::string>{"Directory project added \u00b7 Git worktrees unavailable"});
}

// Saved as a directory project, a repository would keep that kind for good:
// adding it again only finds it present.
TEST_F(HandleProjects, WithoutGitAddingARepositoryFailsAndSavesNothing) {
  auto repo = root() / "app";
  make_repo(repo);
  fs::create_directories(root() / "empty-path");
  const std::string path = std::getenv("PATH");
  process_env_.set("PATH", (root() / "empty-path").string());

  auto added = handle(cmd::AddProject{repo});

  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error().message(), "git not found on PATH");
  EXPECT_TRUE(data().projects.empty());
  EXPECT_FALSE(fs::exists(store().lock()->path()));
  EXPECT_TRUE(notices(take_events()).empty());

  process_env_.set("PATH", path);
  EXPECT_EQ(add_project(repo).kind, ProjectKind::Git);
}

// No ".git" in it or above it: no repository can be there, with or
// without git to ask.
TEST_F(HandleProjects, WithoutGitAPlainDirectoryIsStillAdded) {
  const fs::path dir = root() / "notes";
  fs::create_directories(dir);
  fs::create_directories(root() / "empty-path");
  process_env_.set("PATH", (root() / "empty-path").string());

  const auto project = add_project(dir);

  EXPECT_EQ(project.kind, ProjectKind::Directory);
  EXPECT_EQ(threads_of(project.id).size(), 1u);
  EXPECT_EQ(notices(take_events()),
            std::vector<std::string>{"Directory project added \u00b7 Git worktrees unavailable"});
}

TEST_F(HandleProjects, AddingRefusesPathsThatAreNoDirectory) {
  write_file(root() / "file.txt", "x");
  struct Case {
    const char* why;
    fs::path path;
    std::string message;
  } cases[] = {
      {"missing path: the context names the path as given", root() / "nope",
       "open project directory " + (root() / "nope").string()},
      {"a file: the message names the resolved path", root() / "." / "file.txt",
       "project path is not a directory: " + (root() / "file.txt").string()},
  };
  for (const auto& c : cases) {
    auto result = handle(cmd::AddProject{c.path});
    ASSERT_FALSE(result.has_value()) << c.why;
    EXPECT_EQ(result.error().message(), c.message) << c.why;
  }
  EXPECT_TRUE(data().projects.empty());
  EXPECT_TRUE(notices(take_events()).empty());
}

TEST_F(HandleProjects, AddingRefusesAPathThatIsNotUtf8BeforeWritingAnything) {
  fs::create_directories(root() / "caf\xE9");
  make_repo(root() / "r\xE9po");
  fs::create_directories(root() / "r\xE9po" / "sub");
  struct Case {
    fs::path path;
    std::string shown;  // the project's path in the text
  } cases[] = {
      {root() / "caf\xE9", (root() / "caf\uFFFD").string()},
      {root() / "r\xE9po" / "sub", (root() / "r\uFFFDpo").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto result = handle(cmd::AddProject{c.path});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "project path is not valid UTF-8 and cannot be saved in the state file: " + c.shown);
  }
  EXPECT_TRUE(data().projects.empty());
  EXPECT_TRUE(data().threads.empty());
  EXPECT_FALSE(fs::exists(state_path()));
  EXPECT_TRUE(notices(take_events()).empty());
}

// Such a worktree can't be stored, but the project and its other worktrees
// must still be added and refreshed.
TEST_F(HandleProjects, AWorktreeWhosePathIsNotUtf8GetsNoThreadAndStopsNothing) {
  const fs::path repo = root() / "app";
  make_repo(repo);
  git_->add_worktree(repo, root() / "w\xE9", "odd");
  git_->add_worktree(repo, root() / "plain", "plain");
  morv_core::log::LogCapture logs;

  const auto project = add_project(repo);
  must(cmd::RefreshProject{project.id});

  std::vector<fs::path> paths;
  for (const auto& thread : threads_of(project.id)) paths.push_back(thread.workspace.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<fs::path>{repo, root() / "plain"}));
  EXPECT_TRUE(logs.contains("worktree path is not valid UTF-8; no thread recorded"));
}

TEST_F(HandleProjects, RemovingAProjectStopsItsAgentsAndClearsTheSelection) {
  env_.set("MORV_DRY_RUN_PI", "");
  auto repo = root() / "app";
  make_repo(repo);
  auto project = add_project(repo);
  auto thread = threads_of(project.id).at(0);
  must(cmd::StartAgent{thread.id, morv_core::AgentKind::Pi{}});
  ASSERT_EQ(running_sessions().size(), 1u);
  take_events();

  must(cmd::RemoveProject{project.id});

  EXPECT_TRUE(data().projects.empty());
  EXPECT_TRUE(data().threads.empty());
  EXPECT_TRUE(data().agent_bindings.empty());
  EXPECT_EQ(selection(), morv_core::Selection{});
  EXPECT_TRUE(running_sessions().empty());
  // The stopped session's record stays in the list.
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_TRUE(sessions()[0].status.is<morv_core::SessionStatus::Stopped>());
  EXPECT_TRUE(rt().worktrees().lock()->empty());
  EXPECT_TRUE(fs::exists(repo));
}

TEST_F(HandleProjects, QuickBaseIsForGitProjectsOnly) {
  auto repo = root() / "app";
  make_repo(repo);
  auto git_project = add_project(repo);
  fs::create_directories(root() / "plain");
  auto dir_project = add_project(root() / "plain");

  must(cmd::SetQuickBase{git_project.id, ""});
  EXPECT_EQ(data().projects.at(0).quick_base, std::optional<std::string>(""));

  auto refused = handle(cmd::SetQuickBase{dir_project.id, "main"});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "Git worktrees are unavailable for directory project 'plain'");
  auto unknown_id = morv_core::ProjectId::random();
  auto unknown = handle(cmd::SetQuickBase{unknown_id, "main"});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(), "project not found: " + unknown_id.to_string());
}

TEST_F(HandleProjects, DirectoryThreadsAreMadeAndRemovedOnlyInDirectoryProjects) {
  auto repo = root() / "app";
  make_repo(repo);
  auto git_project = add_project(repo);
  fs::create_directories(root() / "plain");
  auto dir_project = add_project(root() / "plain");

  auto refused = handle(cmd::CreateDirectoryThread{git_project.id, std::nullopt});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Git threads are created together with their worktree");
  auto git_thread = threads_of(git_project.id).at(0);
  auto kept = handle(cmd::RemoveThread{git_thread.id});
  ASSERT_FALSE(kept.has_value());
  EXPECT_EQ(kept.error().message(),
            "Git thread is owned by its worktree; remove the worktree instead");
  EXPECT_EQ(threads_of(git_project.id).size(), 1u);

  must(cmd::CreateDirectoryThread{dir_project.id, std::nullopt});
  auto threads = threads_of(dir_project.id);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[1].title, "Thread 2");
  EXPECT_EQ(selection().thread_id, threads[1].id);

  must(cmd::RemoveThread{threads[1].id});
  EXPECT_EQ(threads_of(dir_project.id).size(), 1u);
  auto sel = selection();
  EXPECT_EQ(sel.project_id, dir_project.id);
  EXPECT_EQ(sel.thread_id, std::nullopt);
  EXPECT_EQ(sel.workspace_path, std::nullopt);
}

TEST_F(HandleProjects, SelectingAnUnknownThreadPersistsItAndFails) {
  auto repo = root() / "app";
  make_repo(repo);
  auto project = add_project(repo);
  auto before = selection();
  auto unknown = morv_core::ThreadId::random();

  auto result = handle(cmd::SelectThread{unknown, false});

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "thread not found: " + unknown.to_string());
  EXPECT_EQ(data().last_selected_thread_id, unknown);
  EXPECT_EQ(selection(), before);
  (void)project;
}

TEST_F(HandleProjects, SelectingAThreadKeepsWhatAnotherProgramSavedMeanwhile) {
  auto repo = root() / "app";
  make_repo(repo);
  git(repo, "worktree add -q -b side " + quoted(root() / "side-tree"));
  auto project = add_project(repo);
  auto threads = threads_of(project.id);
  ASSERT_EQ(threads.size(), 2u);

  // A second program (morv-cli, say) adds a project to the same file.
  auto other = morv_store::Store::open(state_path());
  ASSERT_TRUE(other.has_value());
  auto notes = root() / "notes";
  fs::create_directories(notes);
  ASSERT_TRUE(other->add_project(morv_core::Project::make("notes", notes)).has_value());

  must(cmd::SelectThread{threads[1].id, false});

  auto reread = morv_store::Store::open(state_path());
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(reread->data().projects.size(), 2u);
  EXPECT_EQ(reread->data().last_selected_thread_id, threads[1].id);
}

}  // namespace
}  // namespace morv_runtime::testing
