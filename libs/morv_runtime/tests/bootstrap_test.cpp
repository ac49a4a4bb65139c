// The start-up request: which open agent instances come back after a
// restart of the program, in which order, what a failed restore reports,
// and that the selection is restored in memory only. The runtime is
// reopened on the same state file, as the desktop program would be; the
// restores run as dry runs.
#include <gtest/gtest.h>

#include "morv_core/log.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime::testing {
namespace {

namespace cmd = morv_core::command;
using morv_core::AgentKind;
using morv_core::PersistedTurnHint;

class Bootstrap : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    env_.set("MORV_DRY_RUN_PI", "");
    fs::create_directories(root() / "work");
    project_ = add_project(root() / "work");
    must(cmd::CreateDirectoryThread{project_.id, std::nullopt});
    must(cmd::CreateDirectoryThread{project_.id, std::nullopt});
    auto threads = threads_of(project_.id);
    t1_ = threads.at(0);
    t2_ = threads.at(1);
    t3_ = threads.at(2);
  }

  // Starts the agent in the thread and leaves its instance open with the
  // given last turn; returns the instance.
  morv_core::ThreadAgentBinding open_instance(const morv_core::AgentThread& thread, AgentKind agent,
                                              PersistedTurnHint turn) {
    must(cmd::AddAgentInstance{thread.id, agent});
    auto instance = bindings_of(thread.id).back();
    EXPECT_TRUE(rt().store()->lock()->set_instance_turn_hint(instance.id, turn).has_value());
    return instance;
  }

  morv_core::Project project_;
  morv_core::AgentThread t1_, t2_, t3_;
};

TEST_F(Bootstrap, RestoresTheLastSelectedThreadFirstThenTheWorkingOnes) {
  auto working_other = open_instance(t2_, AgentKind::Pi{}, PersistedTurnHint::Working);
  auto selected_finished = open_instance(t1_, AgentKind::Pi{}, PersistedTurnHint::Finished);
  auto selected_claude = open_instance(t1_, AgentKind::Claude{}, PersistedTurnHint::Idle);
  open_instance(t1_, AgentKind::Custom{"tool", {}}, PersistedTurnHint::Working);
  open_instance(t3_, AgentKind::Pi{}, PersistedTurnHint::Finished);
  must(cmd::SelectThread{t1_.id, false});

  open_runtime();
  ASSERT_TRUE(handle(cmd::Bootstrap{}).has_value());

  auto restored = sessions();
  std::vector<morv_core::AgentInstanceId> order;
  for (const auto& s : restored) order.push_back(s.instance_id);
  EXPECT_EQ(order, (std::vector<morv_core::AgentInstanceId>{selected_finished.id,
                                                            selected_claude.id, working_other.id}));
  auto events = take_events();
  EXPECT_EQ(notices(events),
            (std::vector<std::string>{"Pi resumed in thread", "Claude Code resumed in thread",
                                      "Pi resumed in thread"}));
  EXPECT_TRUE(std::holds_alternative<morv_core::event::ProjectsChanged>(events.back()));
  auto sel = selection();
  EXPECT_EQ(sel.thread_id, t1_.id);
  EXPECT_EQ(sel.session_id, restored.at(0).session_id);
  // The restores (the last one was another thread's) persisted no selection.
  EXPECT_EQ(data().last_selected_thread_id, t1_.id);
}

TEST_F(Bootstrap, WithoutASelectedThreadOnlyWorkingInstancesComeBack) {
  auto working = open_instance(t3_, AgentKind::Claude{}, PersistedTurnHint::Working);
  open_instance(t2_, AgentKind::Pi{}, PersistedTurnHint::Idle);
  rt().store()->lock()->data().last_selected_thread_id.reset();
  ASSERT_TRUE(rt().store()->lock()->save().has_value());

  open_runtime();
  must(cmd::Bootstrap{});

  auto restored = sessions();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].instance_id, working.id);
  EXPECT_EQ(selection(), morv_core::Selection{});
}

TEST_F(Bootstrap, FailuresAreNoticedOrLoggedAndTheRestGoesOn) {
  // A Codex conversation whose id was never learned cannot be resumed.
  auto codex = open_instance(t2_, AgentKind::Codex{}, PersistedTurnHint::Working);
  auto pi = open_instance(t3_, AgentKind::Pi{}, PersistedTurnHint::Working);
  fs::create_directories(root() / "gone");
  auto gone = add_project(root() / "gone");
  fs::remove_all(root() / "gone");
  {
    auto store = rt().store()->lock();
    // An instance of a thread that is gone, and a selected thread that is
    // gone: both are passed over.
    auto orphan =
        morv_core::ThreadAgentBinding::make(morv_core::ThreadId::random(), AgentKind::Pi{}, 1);
    orphan.desired_process = morv_core::DesiredProcessState::Open;
    orphan.last_turn = PersistedTurnHint::Working;
    store->data().agent_bindings.insert(store->data().agent_bindings.begin(), orphan);
    store->data().last_selected_thread_id = morv_core::ThreadId::random();
    ASSERT_TRUE(store->save().has_value());
  }

  open_runtime();
  morv_core::log::LogCapture log;
  // A project whose directory the user deleted is only logged.
  must(cmd::Bootstrap{});

  auto failures = events_of<morv_core::event::Notice>(take_events());
  std::erase_if(failures, [](const auto& n) { return n.level != 2; });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].message,
            "Could not restore Codex for Thread 2: Codex session identity is still being "
            "reconciled; refusing to start a different conversation");
  auto running = running_sessions();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].instance_id, pi.id);
  EXPECT_TRUE(log.contains("restore coding-agent session failed"));
  EXPECT_TRUE(log.contains("restore selected thread failed"));
  EXPECT_TRUE(log.contains("refresh on bootstrap failed"));
  EXPECT_EQ(selection(), morv_core::Selection{});
  (void)codex;
  (void)gone;
}

// Without git no git project can be listed; the desktop program must say
// so, and everything else still comes back.
TEST_F(Bootstrap, AFailedRefreshIsReportedAfterTheRestIsDone) {
  make_repo(root() / "app");
  add_project(root() / "app");
  fs::create_directories(root() / "empty-path");
  process_env_.set("PATH", (root() / "empty-path").string());

  open_runtime();
  auto booted = handle(cmd::Bootstrap{});

  ASSERT_FALSE(booted.has_value());
  EXPECT_EQ(booted.error().message(), "git not found on PATH");
  auto events = take_events();
  EXPECT_FALSE(events_of<morv_core::event::ProjectsChanged>(events).empty());
  EXPECT_EQ(selection().thread_id, data().last_selected_thread_id);
}

TEST_F(Bootstrap, WithNothingStoredItStillSendsOneSnapshot) {
  TempDir empty;
  auto store = morv_store::Store::open(empty.path() / "state.json");
  ASSERT_TRUE(store.has_value());
  RuntimeCore fresh(std::move(*store), deps());
  auto events = fresh.subscribe_events();

  ASSERT_TRUE(fresh.handle(cmd::Bootstrap{}).has_value());

  auto sent = events.drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<morv_core::event::ProjectsChanged>(sent[0]));
}

}  // namespace
}  // namespace morv_runtime::testing
