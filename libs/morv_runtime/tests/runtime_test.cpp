// The runtime's read model, look-ups and selection.
#include "morv_runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

using morv_core::AgentKind;
using morv_core::ProjectKind;
using morv_core::SessionStatus;
using morv_core::TermSession;

class RuntimeState : public testing::RuntimeFixture {
 protected:
  TermSession session_of(const morv_core::AgentThread& thread, morv_core::AgentInstanceId instance,
                         SessionStatus status = SessionStatus::Running{}) {
    auto session =
        TermSession::make(thread.workspace.path, AgentKind::Pi{}, morv_core::SessionId::random(),
                          instance, thread.id, thread.project_id, morv_core::now_utc());
    session.status = status;
    return session;
  }
  // A thread of `project` whose agent runs in a session.
  morv_core::AgentThread running_thread(morv_core::ProjectId project,
                                        const std::filesystem::path& workspace,
                                        const AgentKind& agent) {
    auto thread = add_directory_thread(project, workspace);
    rt().record_session(session_of(thread, launch_instance(thread.id, agent).id));
    return thread;
  }
  // A directory project named `name`, in a folder of that name.
  std::pair<morv_core::ProjectId, std::filesystem::path> directory_project(
      const std::string& name) {
    const auto project_dir = dir_ / name;
    std::filesystem::create_directories(project_dir);
    return {add_project(project_dir, ProjectKind::Directory, name), project_dir};
  }
};

TEST_F(RuntimeState, EmptySnapshotStillCarriesTheSelection) {
  auto snapshot = rt().snapshot();
  EXPECT_TRUE(snapshot.projects.empty());
  EXPECT_EQ(snapshot.selection, morv_core::Selection{});
}

TEST_F(RuntimeState, SnapshotGroupsThreadsInstancesAndSessionsByProject) {
  const auto [a, a_dir] = directory_project("a");
  const auto [b, b_dir] = directory_project("b");
  auto a1 = add_directory_thread(a, a_dir);
  auto b1 = add_directory_thread(b, b_dir);
  auto a2 = add_directory_thread(a, a_dir);
  auto a1_pi = launch_instance(a1.id, AgentKind::Pi{});
  auto b1_codex = launch_instance(b1.id, AgentKind::Codex{});
  auto a2_claude = launch_instance(a2.id, AgentKind::Claude{});
  rt().record_session(session_of(a1, a1_pi.id));
  rt().record_session(session_of(b1, b1_codex.id, SessionStatus::Exited{3}));
  rt().record_session(session_of(a2, a2_claude.id, SessionStatus::Stopped{}));
  // A removed thread's records stay under its project.
  auto gone = add_directory_thread(a, a_dir);
  rt().record_session(session_of(gone, morv_core::AgentInstanceId::random()));
  ASSERT_TRUE(rt().store()->lock()->remove_thread(gone.id));

  auto snapshot = rt().snapshot();
  ASSERT_EQ(snapshot.projects.size(), 2u);
  const auto& pa = snapshot.projects[0];
  const auto& pb = snapshot.projects[1];
  EXPECT_EQ(pa.project.id, a);
  EXPECT_TRUE(pa.worktrees.empty());  // never refreshed
  ASSERT_EQ(pa.threads.size(), 2u);
  EXPECT_EQ(pa.threads[0].id, a1.id);
  EXPECT_EQ(pa.threads[1].id, a2.id);
  ASSERT_EQ(pa.bindings.size(), 2u);
  EXPECT_EQ(pa.bindings[0].id, a1_pi.id);
  EXPECT_EQ(pa.bindings[1].id, a2_claude.id);
  ASSERT_EQ(pa.sessions.size(), 3u);
  EXPECT_EQ(pa.sessions[0].instance_id, a1_pi.id);
  EXPECT_TRUE(pa.sessions[1].status.is<SessionStatus::Stopped>());
  EXPECT_EQ(pa.sessions[2].thread_id, gone.id);

  EXPECT_EQ(pb.project.id, b);
  ASSERT_EQ(pb.bindings.size(), 1u);
  EXPECT_EQ(pb.bindings[0].id, b1_codex.id);
  ASSERT_EQ(pb.sessions.size(), 1u);
  EXPECT_EQ(pb.sessions[0].status, SessionStatus(SessionStatus::Exited{3}));
}

// The frame takes its snapshot into the last frame's: nothing of that one
// may stay, whether the state grew or shrank since.
TEST_F(RuntimeState, SnapshotTakenIntoAnOldOneEqualsAFreshOne) {
  const auto [a, a_dir] = directory_project("a");
  const auto [b, b_dir] = directory_project("b");
  const auto a1 = running_thread(a, a_dir, AgentKind::Pi{});
  running_thread(a, a_dir, AgentKind::Codex{});
  running_thread(b, b_dir, AgentKind::Claude{});
  rt().selection().lock()->workspace_path = a_dir;
  morv_core::RuntimeSnapshot kept;
  rt().snapshot_into(kept);
  EXPECT_EQ(kept, rt().snapshot());

  // Fewer projects, threads and instances; a new thread; no selection.
  ASSERT_TRUE(rt().store()->lock()->remove_project(b));
  ASSERT_TRUE(rt().store()->lock()->remove_thread(a1.id));
  auto a3 = add_directory_thread(a, a_dir);
  *rt().selection().lock() = {};
  rt().snapshot_into(kept);
  EXPECT_EQ(kept, rt().snapshot());
  ASSERT_EQ(kept.projects.size(), 1u);
  ASSERT_EQ(kept.projects[0].threads.size(), 2u);
  EXPECT_EQ(kept.projects[0].threads[1].id, a3.id);
  EXPECT_FALSE(kept.selection.workspace_path);

  // And back to more of everything.
  const auto [c, c_dir] = directory_project("c");
  running_thread(c, c_dir, AgentKind::Pi{});
  rt().snapshot_into(kept);
  EXPECT_EQ(kept, rt().snapshot());
  EXPECT_EQ(kept.projects.size(), 2u);
}

TEST_F(RuntimeState, TheRecordsVersionGrowsWithEachChangeAndStaysWhileOnlyRead) {
  // A frame that finds the version as it was skips the snapshot: a change
  // to any of the records a snapshot copies must move it.
  const auto [a, a_dir] = directory_project("a");
  const auto thread = add_directory_thread(a, a_dir);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a project added", [&] { directory_project("b"); }},
      {"a thread added", [&] { add_directory_thread(a, a_dir); }},
      {"a session recorded",
       [&] {
         rt().record_session(session_of(thread, launch_instance(thread.id, AgentKind::Pi{}).id));
       }},
      {"a session's status changed",
       [&] { rt().sessions().lock()->back().status = SessionStatus::Exited{1}; }},
      {"the selection changed", [&] { rt().selection().lock()->workspace_path = a_dir; }},
      {"the worktree cache changed", [&] { rt().worktrees().lock()->clear(); }},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = rt().records_version();
    c.change();
    EXPECT_GT(rt().records_version(), before) << c.what;
  }
  const std::uint64_t read = rt().records_version();
  morv_core::RuntimeSnapshot kept;
  rt().snapshot_into(kept);
  (void)rt().snapshot();
  (void)rt().state_file_changed();
  EXPECT_EQ(rt().records_version(), read) << "snapshots and the state file's check only read";
}

TEST_F(RuntimeState, SelectThreadPersistsOnceAndPicksTheFirstRunningSession) {
  auto project_dir = dir_ / "p";
  std::filesystem::create_directories(project_dir);
  auto p = add_project(project_dir, ProjectKind::Directory, "p");
  auto t1 = add_directory_thread(p, project_dir);
  auto t2 = add_directory_thread(p, project_dir);
  auto exited = session_of(t1, morv_core::AgentInstanceId::random(), SessionStatus::Exited{0});
  auto first = session_of(t1, morv_core::AgentInstanceId::random());
  auto second = session_of(t1, morv_core::AgentInstanceId::random());
  for (const auto& s : {exited, first, second}) rt().record_session(s);

  ASSERT_TRUE(rt().select_thread(t1.id));
  auto written = state_stamp();
  EXPECT_TRUE(written.exists);
  EXPECT_EQ(rt().store()->lock()->data().last_selected_thread_id, t1.id);
  morv_core::Selection expected{project_dir, p, t1.id, first.session_id};
  EXPECT_EQ(selection(), expected);

  // Selecting the persisted thread again writes nothing.
  ASSERT_TRUE(rt().select_thread(t1.id));
  EXPECT_EQ(state_stamp(), written);

  // The in-memory form never writes; a thread without a running session
  // has no session selected.
  ASSERT_TRUE(rt().select_thread_memory(t2.id));
  EXPECT_EQ(state_stamp(), written);
  EXPECT_EQ(selection(), (morv_core::Selection{project_dir, p, t2.id, std::nullopt}));
  EXPECT_EQ(rt().store()->lock()->data().last_selected_thread_id, t1.id);
}

TEST_F(RuntimeState, SelectingAnUnknownThreadSavesItThenFails) {
  auto project_dir = dir_ / "p";
  std::filesystem::create_directories(project_dir);
  auto t = add_directory_thread(add_project(project_dir, ProjectKind::Directory, "p"), project_dir);
  ASSERT_TRUE(rt().select_thread(t.id));
  auto before = selection();

  auto unknown = morv_core::ThreadId::random();
  auto result = rt().select_thread(unknown);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "thread not found: " + unknown.to_string());
  EXPECT_EQ(rt().store()->lock()->data().last_selected_thread_id, unknown);
  EXPECT_EQ(selection(), before);
}

TEST_F(RuntimeState, FailedSelectionSaveRestoresThePreviousValue) {
  auto project_dir = dir_ / "p";
  std::filesystem::create_directories(project_dir);
  auto p = add_project(project_dir, ProjectKind::Directory, "p");
  auto t1 = add_directory_thread(p, project_dir);
  auto t2 = add_directory_thread(p, project_dir);
  ASSERT_TRUE(rt().select_thread(t1.id));
  auto before = selection();

  ops_.fail(morv_testing::FaultyFileOps::Step::Rename);
  auto result = rt().select_thread(t2.id);
  ops_.heal();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message().starts_with("io: ")) << result.error().message();
  EXPECT_EQ(rt().store()->lock()->data().last_selected_thread_id, t1.id);
  EXPECT_EQ(selection(), before);
}

TEST_F(RuntimeState, LookupsReportTheirExactTexts) {
  auto project_dir = dir_ / "plain dir";
  std::filesystem::create_directories(project_dir);
  auto p = add_project(project_dir, ProjectKind::Directory, "plain dir");
  auto unknown_project = morv_core::ProjectId::random();
  auto unknown_thread = morv_core::ThreadId::random();

  EXPECT_EQ(rt().ensure_worktree_project(p).error().message(),
            "Git worktrees are unavailable for directory project 'plain dir'");
  EXPECT_EQ(rt().ensure_worktree_project(unknown_project).error().message(),
            "project not found: " + unknown_project.to_string());
  EXPECT_EQ(rt().project(unknown_project).error().message(),
            "project not found: " + unknown_project.to_string());
  EXPECT_EQ(rt().thread(unknown_thread).error().message(),
            "thread not found: " + unknown_thread.to_string());
  EXPECT_EQ(rt().list_branches(p).error().message(),
            "Git worktrees are unavailable for directory project 'plain dir'");

  auto repo = empty_repo("repo");
  auto g = add_project(repo, ProjectKind::Git, "repo");
  ASSERT_TRUE(rt().ensure_worktree_project(g));
  auto branches = rt().list_branches(g);
  ASSERT_TRUE(branches) << branches.error().message();
  EXPECT_EQ(*branches, std::vector<std::string>{"main"});
}

TEST_F(RuntimeState, SavedAgentSessionNeedsAStartedConcreteConversation) {
  auto project_dir = dir_ / "p";
  std::filesystem::create_directories(project_dir);
  auto p = add_project(project_dir, ProjectKind::Directory, "p");
  auto t = add_directory_thread(p, project_dir);
  AgentKind custom = AgentKind::Custom{"my-agent", {"--x"}};
  {
    auto store = rt().store()->lock();
    ASSERT_TRUE(store->create_agent_instance(t.id, AgentKind::Claude{}));  // never started
  }
  launch_instance(t.id, AgentKind::Pi{});
  auto codex = launch_instance(t.id, AgentKind::Codex{});
  launch_instance(t.id, custom);

  struct Case {
    const char* why;
    AgentKind agent;
    bool saved;
  } before_learning[] = {
      {"started Pi", AgentKind::Pi{}, true},
      {"never started Claude", AgentKind::Claude{}, false},
      {"Codex id not learned yet", AgentKind::Codex{}, false},
      {"custom agent", custom, false},
      {"custom agent with other arguments", AgentKind::Custom{"my-agent", {}}, false},
  };
  for (const auto& c : before_learning) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(rt().has_saved_agent_session(t.id, c.agent), c.saved);
  }
  ASSERT_TRUE(rt().store()->lock()->set_instance_provider_ref(
      codex.id, morv_core::ProviderSessionRef::Codex{"019a-learned"}));
  EXPECT_TRUE(rt().has_saved_agent_session(t.id, AgentKind::Codex{}));
  EXPECT_FALSE(rt().has_saved_agent_session(morv_core::ThreadId::random(), AgentKind::Pi{}));
}

TEST_F(RuntimeState, PrefsAndRememberedAgentAreCopiesFromTheStore) {
  auto project_dir = dir_ / "p";
  std::filesystem::create_directories(project_dir);
  auto t = add_directory_thread(add_project(project_dir, ProjectKind::Directory, "p"), project_dir);
  EXPECT_EQ(rt().agent_for_thread(t.id), std::nullopt);
  {
    auto store = rt().store()->lock();
    ASSERT_TRUE(store->set_agent_for_thread(t.id, AgentKind::Codex{}));
    ASSERT_TRUE(store->set_proxy("http://proxy:1", "", "localhost"));
  }
  EXPECT_EQ(rt().agent_for_thread(t.id), AgentKind(AgentKind::Codex{}));
  EXPECT_EQ(rt().prefs().http_proxy, "http://proxy:1");
  EXPECT_EQ(rt().prefs().no_proxy, "localhost");
}

TEST_F(RuntimeState, EventsWithoutReceiversNeitherBlockNorFail) {
  events_.reset();  // the fixture's receiver goes away
  for (int i = 0; i < 1000; ++i) rt().emit_projects_changed();
  auto late = rt().subscribe_events();
  rt().emit_projects_changed();
  EXPECT_EQ(late.drain().size(), 1u);
}

}  // namespace
}  // namespace morv_runtime
