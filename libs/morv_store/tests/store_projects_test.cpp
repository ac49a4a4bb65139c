#include <gtest/gtest.h>

#include "morv_core/log.hpp"
#include "morv_store/store.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace morv_core;
using testing::FaultyFileOps;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// An empty store at tmp/state.json whose saves are counted.
struct Fixture {
  TempDir tmp;
  FaultyFileOps ops{FaultyFileOps::Flushes::Skipped};
  Store store = *Store::open(tmp / "state.json", {.file_ops = &ops});

  std::filesystem::path dir(const char* name) {
    std::filesystem::create_directories(tmp / name);
    return tmp / name;
  }
  ProjectId directory_project(const char* name) {
    Project p = Project::make(name, dir(name));
    p.kind = ProjectKind::Directory;
    return store.add_project(p)->id;
  }
  AgentThread thread_titled(const ProjectId& project, const char* title) {
    return *store.create_directory_thread(project, tmp / "x", std::string(title));
  }
};

TEST(StoreProjects, AddingTheSameDirectoryAgainReturnsTheFirstProject) {
  Fixture f;
  const auto repo = f.dir("repo");
  std::filesystem::create_directory_symlink(repo, f.tmp / "link");
  log::LogCapture capture;
  const auto first = f.store.add_project(Project::make("repo", repo));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->already_present);
  ASSERT_EQ(capture.records().size(), 1u);
  const log::Record record = capture.records()[0];
  EXPECT_EQ(record.level, log::Level::Info);
  EXPECT_EQ(record.target, "morv_store");
  EXPECT_EQ(record.message, "add project");
  EXPECT_EQ(record.fields, (std::vector<std::pair<std::string, std::string>>{
                               {"name", "repo"}, {"path", repo.string()}}));
  EXPECT_EQ(f.ops.renames(), 1);

  for (const std::filesystem::path& again :
       {std::filesystem::path(repo.string() + "/"), f.tmp / "link", f.tmp / "." / "repo"}) {
    const auto second = f.store.add_project(Project::make("other", again));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->already_present) << again;
    EXPECT_EQ(second->id, first->id);
  }
  EXPECT_EQ(f.ops.renames(), 1);
  EXPECT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(f.store.data().projects.size(), 1u);
}

TEST(StoreProjects, RemovingAProjectTakesItsThreadsInstancesSelectionAndRememberedAgents) {
  Fixture f;
  const ProjectId doomed = f.directory_project("doomed");
  const ProjectId kept = f.directory_project("kept");
  const AgentThread t1 = *f.store.create_directory_thread(doomed, f.dir("doomed"));
  const AgentThread t2 = *f.store.create_directory_thread(kept, f.dir("kept"));
  ASSERT_TRUE(f.store.prepare_agent_launch(t1.id, AgentKind::Pi{}, false));
  ASSERT_TRUE(f.store.prepare_agent_launch(t2.id, AgentKind::Pi{}, false));
  f.store.data().last_selected_thread_id = t1.id;
  f.store.data().worktree_agents.insert(f.tmp / "doomed/", AgentKind::Codex{});
  f.store.data().worktree_agents.insert(f.tmp / "kept", AgentKind::Codex{});

  ASSERT_TRUE(f.store.remove_project(doomed));
  const StoreData& d = f.store.data();
  ASSERT_EQ(d.projects.size(), 1u);
  EXPECT_EQ(d.projects[0].id, kept);
  ASSERT_EQ(d.threads.size(), 1u);
  EXPECT_EQ(d.threads[0].id, t2.id);
  ASSERT_EQ(d.agent_bindings.size(), 1u);
  EXPECT_EQ(d.agent_bindings[0].thread_id, t2.id);
  EXPECT_FALSE(d.last_selected_thread_id);
  ASSERT_EQ(d.worktree_agents.size(), 1u);
  EXPECT_EQ(d.worktree_agents.entries()[0].first, f.tmp / "kept");
}

TEST(StoreProjects, RemovingUnknownIdsStillRewritesTheFile) {
  Fixture f;
  f.directory_project("p");
  const int before = f.ops.renames();
  EXPECT_TRUE(f.store.remove_project(ProjectId::random()));
  EXPECT_TRUE(f.store.remove_thread(ThreadId::random()));
  EXPECT_EQ(f.ops.renames(), before + 2);
  EXPECT_EQ(f.store.data().projects.size(), 1u);
}

TEST(StoreProjects, SetQuickBaseAndProxyAlwaysWrite) {
  Fixture f;
  const ProjectId p = f.directory_project("p");
  ASSERT_TRUE(f.store.set_quick_base(p, "main"));
  ASSERT_TRUE(f.store.set_quick_base(p, "main"));
  ASSERT_TRUE(f.store.set_quick_base(p, ""));
  EXPECT_EQ(f.store.data().projects[0].quick_base, "");  // present, even when empty
  ASSERT_TRUE(f.store.set_proxy(" http://p ", "", "x"));
  ASSERT_TRUE(f.store.set_proxy(" http://p ", "", "x"));
  EXPECT_EQ(f.ops.renames(), 6);
  EXPECT_EQ(f.store.data().prefs.http_proxy, " http://p ");

  const auto missing = f.store.set_quick_base(ProjectId::random(), "main");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "project not found");
  EXPECT_EQ(f.ops.renames(), 6);
}

TEST(StoreThreads, DefaultDirectoryThreadTitles) {
  struct Case {
    std::vector<const char*> existing;
    const char* expected;
  } cases[] = {
      {{}, "Thread 1"},
      {{"Thread 1", "Thread 2"}, "Thread 3"},
      {{"Thread 2"}, "Thread 3"},
      {{"Thread 3", "Thread 4"}, "Thread 5"},
      {{"Thread 2", "Thread 3"}, "Thread 4"},
      {{"mine"}, "Thread 2"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const ProjectId p = f.directory_project("p");
    // Another project's "Thread 1" does not count.
    f.thread_titled(f.directory_project("other"), "Thread 1");
    for (const char* title : c.existing) f.thread_titled(p, title);
    const auto made = f.store.create_directory_thread(p, f.dir("p"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title, c.expected);
  }
}

TEST(StoreThreads, DirectoryThreadsNeedADirectoryProject) {
  Fixture f;
  const ProjectId git = f.store.add_project(Project::make("g", f.dir("g")))->id;
  const int before = f.ops.renames();
  for (const ProjectId& id : {git, ProjectId::random()}) {
    const auto made = f.store.create_directory_thread(id, f.dir("g"));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "project not found");
    const auto ensured = f.store.ensure_directory_thread(id, f.dir("g"));
    ASSERT_FALSE(ensured);
  }
  EXPECT_EQ(f.ops.renames(), before);
}

TEST(StoreThreads, DirectoryThreadPathIsCanonicalAndOnlyTheFirstInheritsTheRememberedAgent) {
  Fixture f;
  const ProjectId p = f.directory_project("p");
  std::filesystem::create_directory_symlink(f.tmp / "p", f.tmp / "plink");
  f.store.data().worktree_agents.insert(f.tmp / "p", AgentKind::Claude{});
  const auto first = f.store.create_directory_thread(p, f.tmp / "plink", "given");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "given");
  EXPECT_EQ(first->workspace, ThreadWorkspace::directory(f.tmp / "p"));
  EXPECT_EQ(first->selected_agent, AgentKind(AgentKind::Claude{}));
  EXPECT_EQ(first->created_at, first->updated_at);
  const auto second = f.store.create_directory_thread(p, f.tmp / "p", "given");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->title, "given");  // a given title is used even when taken
  EXPECT_FALSE(second->selected_agent);
  // ensure_directory_thread returns the first thread whatever the path.
  const auto ensured = f.store.ensure_directory_thread(p, f.dir("elsewhere"));
  ASSERT_TRUE(ensured);
  EXPECT_EQ(ensured->id, first->id);
}

TEST(StoreThreads, EnsureGitThreadFindsTheWorktreeByPath) {
  Fixture f;
  const ProjectId p = f.store.add_project(Project::make("repo", f.dir("repo")))->id;
  const auto wt = f.dir("wt");
  std::filesystem::create_directory_symlink(wt, f.tmp / "wtlink");
  f.store.data().worktree_agents.insert(wt.string() + "//", AgentKind::Codex{});
  const int before = f.ops.renames();

  const auto made = f.store.ensure_git_thread(p, f.tmp / "wtlink", "wt");
  ASSERT_TRUE(made && *made);
  EXPECT_EQ((*made)->workspace, ThreadWorkspace::git_worktree(wt));  // the canonical path
  EXPECT_EQ((*made)->selected_agent, AgentKind(AgentKind::Codex{}));
  for (const std::filesystem::path& again : {std::filesystem::path(wt.string() + "/"), wt}) {
    const auto found = f.store.ensure_git_thread(p, again, "other title");
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->id, (*made)->id);
    EXPECT_EQ((*found)->title, "wt");
  }
  EXPECT_EQ(f.ops.renames(), before + 1);
  EXPECT_EQ(f.store.thread_for_git_worktree(p, wt)->id, (*made)->id);
  EXPECT_EQ(f.store.thread_for_git_worktree(ProjectId::random(), wt), nullptr);
  EXPECT_EQ(f.store.threads_for_project(p).size(), 1u);
  EXPECT_TRUE(f.store.threads_for_project(ProjectId::random()).empty());
}

// A worktree listed by one program and removed by another before the
// first one saves must not get its thread back: the removal could not
// remove a thread that did not exist yet.
TEST(StoreThreads, AWorktreeGoneBeforeItsThreadIsSavedGetsNone) {
  Fixture f;
  const ProjectId p = f.store.add_project(Project::make("repo", f.dir("repo")))->id;
  write_file(f.tmp / "a-file", "x");
  std::filesystem::create_directory_symlink(f.tmp / "gone", f.tmp / "dangling");
  const int before = f.ops.renames();
  for (const std::filesystem::path& path :
       {f.tmp / "gone" / "wt", f.tmp / "dangling", f.tmp / "a-file"}) {
    const auto ensured = f.store.ensure_git_thread(p, path, "wt");
    ASSERT_TRUE(ensured) << path;
    EXPECT_FALSE(*ensured) << path;
  }
  EXPECT_EQ(f.ops.renames(), before) << "nothing written";
  EXPECT_TRUE(f.store.threads_for_project(p).empty());
}

// The thread to remove is chosen on the file as it is under the lock, so
// one that another program ensured after this store read the file goes too.
TEST(StoreThreads, RemoveGitThreadTakesAThreadAnotherProgramSavedSince) {
  Fixture f;
  const ProjectId p = f.store.add_project(Project::make("repo", f.dir("repo")))->id;
  const auto wt = f.dir("wt");
  auto other = Store::open(f.tmp / "state.json");
  ASSERT_TRUE(other);
  const auto theirs = other->ensure_git_thread(p, wt, "wt");
  ASSERT_TRUE(theirs && *theirs);
  std::filesystem::remove(wt);  // the worktree goes, then its thread

  const auto removed = f.store.remove_git_thread(p, wt);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, (*theirs)->id);
  EXPECT_TRUE(f.store.threads_for_project(p).empty());
  EXPECT_TRUE(Store::open(f.tmp / "state.json")->threads_for_project(p).empty());

  const int before = f.ops.renames();
  const auto none = f.store.remove_git_thread(p, wt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(f.ops.renames(), before) << "nothing written";
}

TEST(StoreThreads, RemoveThreadTakesItsInstancesAndSelection) {
  Fixture f;
  const ProjectId p = f.directory_project("p");
  const AgentThread a = f.thread_titled(p, "a");
  const AgentThread b = f.thread_titled(p, "b");
  ASSERT_TRUE(f.store.create_agent_instance(a.id, AgentKind::Pi{}));
  ASSERT_TRUE(f.store.create_agent_instance(b.id, AgentKind::Pi{}));
  f.store.data().last_selected_thread_id = a.id;
  ASSERT_TRUE(f.store.remove_thread(a.id));
  ASSERT_EQ(f.store.data().threads.size(), 1u);
  EXPECT_EQ(f.store.data().threads[0].id, b.id);
  ASSERT_EQ(f.store.data().agent_bindings.size(), 1u);
  EXPECT_EQ(f.store.data().agent_bindings[0].thread_id, b.id);
  EXPECT_FALSE(f.store.data().last_selected_thread_id);
}

TEST(StoreAgents, SetAgentForThreadWritesOnlyOnChange) {
  Fixture f;
  const ProjectId p = f.directory_project("p");
  const AgentThread t = f.thread_titled(p, "t");
  struct Step {
    AgentKind agent;
    bool writes;
  } steps[] = {
      {AgentKind::Custom{"run", {"a", "b"}}, true},
      {AgentKind::Custom{"run", {"a", "b"}}, false},
      {AgentKind::Custom{"run", {"b", "a"}}, true},
      {AgentKind::Custom{"walk", {"b", "a"}}, true},
      {AgentKind::Pi{}, true},
      {AgentKind::Pi{}, false},
  };
  for (const Step& s : steps) {
    const int before = f.ops.renames();
    const Timestamp updated = f.store.data().threads[0].updated_at;
    ASSERT_TRUE(f.store.set_agent_for_thread(t.id, s.agent));
    EXPECT_EQ(f.ops.renames(), before + (s.writes ? 1 : 0)) << s.agent.key();
    EXPECT_EQ(f.store.agent_for_thread(t.id), s.agent);
    if (!s.writes) {
      EXPECT_EQ(f.store.data().threads[0].updated_at, updated);
    }
  }
  EXPECT_FALSE(f.store.agent_for_thread(ThreadId::random()));
  const auto missing = f.store.set_agent_for_thread(ThreadId::random(), AgentKind::Pi{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), StoreError::Kind::NotFound);
}

TEST(StoreAgents, RememberedWorktreeAgents) {
  Fixture f;
  const auto wt = f.dir("wt");
  std::filesystem::create_directory_symlink(wt, f.tmp / "wtlink");
  EXPECT_FALSE(f.store.agent_for_worktree(wt));
  f.store.data().worktree_agents.insert(f.tmp / "wtlink", AgentKind::Pi{});
  f.store.data().worktree_agents.insert(f.tmp / "missing//x", AgentKind::Codex{});

  EXPECT_EQ(f.store.agent_for_worktree(wt), AgentKind(AgentKind::Pi{}));  // through the link
  EXPECT_EQ(f.store.agent_for_worktree(f.tmp / "missing/x/"), AgentKind(AgentKind::Codex{}));
  EXPECT_FALSE(f.store.agent_for_worktree(f.tmp / "missing"));

  const int before = f.ops.renames();
  ASSERT_TRUE(f.store.remove_agent_for_worktree(f.tmp / "nothing-here"));
  EXPECT_EQ(f.ops.renames(), before);
  ASSERT_TRUE(f.store.remove_agent_for_worktree(wt.string() + "/"));
  EXPECT_EQ(f.ops.renames(), before + 1);
  ASSERT_EQ(f.store.data().worktree_agents.size(), 1u);
  EXPECT_FALSE(f.store.agent_for_worktree(wt));
}

TEST(StoreSaveFailure, RemoveThreadPutsEverythingBack) {
  Fixture f;
  const ProjectId p = f.directory_project("p");
  const AgentThread t = f.thread_titled(p, "t");
  ASSERT_TRUE(f.store.create_agent_instance(t.id, AgentKind::Pi{}));
  f.store.data().last_selected_thread_id = t.id;
  const StoreData before = f.store.data();
  f.ops.fail(FaultyFileOps::Step::Rename);
  EXPECT_FALSE(f.store.remove_thread(t.id));
  EXPECT_EQ(f.store.data(), before);
}

TEST(StoreSaveFailure, RemoveProjectStaysRemovedInMemoryOnly) {
  Fixture f;
  const ProjectId p = f.directory_project("p");
  f.ops.fail(FaultyFileOps::Step::Write);
  EXPECT_FALSE(f.store.remove_project(p));
  EXPECT_TRUE(f.store.data().projects.empty());
  EXPECT_NE(read_file(f.tmp / "state.json").find(p.to_string()), std::string::npos);
}

}  // namespace
}  // namespace morv_store
