// Stopping and reaping agent sessions on real pseudo-terminals with a
// stand-in agent script: records, selection, events and what reaches the
// state file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "external_terminal.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

using morv_core::AgentKind;
using morv_core::DesiredProcessState;
using morv_core::ProjectKind;
using morv_core::SessionStatus;
using morv_core::TermSession;
using morv_runtime::FailedStart;
using testing::events_of;

class StopReap : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    testing::write_executable(
        agent_,
        "#!/bin/sh\n"
        "# Stand-in agent: 'exit N [WORDS]' says WORDS and ends at once with N,\n"
        "# anything else runs on.\n"
        "if [ \"$1\" = exit ]; then printf '%s\\n\\n' \"$3\"; exit \"$2\"; fi\n"
        "exec sleep 60\n");
    project_dir_ = dir_ / "project";
    std::filesystem::create_directories(project_dir_);
    project_ = add_project(project_dir_, ProjectKind::Directory, "project");
    thread_ = add_directory_thread(project_, project_dir_);
  }

  // Starts the stand-in in a pseudo-terminal and records its session, as
  // the start flow does.
  TermSession start(const morv_core::AgentThread& thread,
                    const morv_core::ThreadAgentBinding& instance,
                    std::vector<std::string> args = {},
                    std::chrono::seconds age = std::chrono::seconds(0)) {
    auto id = morv_core::SessionId::random();
    auto spawned =
        rt().pty()->spawn(id, agent_.string(), args, thread.workspace.path.string(), {}, 100, 32);
    EXPECT_TRUE(spawned) << spawned.error().message();
    auto session = TermSession::make(thread.workspace.path, instance.agent_kind, id, instance.id,
                                     thread.id, thread.project_id, morv_core::now_utc() - age);
    rt().record_session(session);
    return session;
  }

  std::optional<TermSession> record(morv_core::SessionId id) {
    for (const auto& s : sessions()) {
      if (s.session_id == id) return s;
    }
    return std::nullopt;
  }

  morv_core::ThreadAgentBinding stored(morv_core::AgentInstanceId id) {
    for (const auto& b : rt().store()->lock()->data().agent_bindings) {
      if (b.id == id) return b;
    }
    ADD_FAILURE() << "no instance " << id.to_string();
    return {};
  }

  std::filesystem::path agent_ = dir_ / "agent.sh";
  std::filesystem::path project_dir_;
  morv_core::ProjectId project_;
  morv_core::AgentThread thread_;
};

TEST_F(StopReap, SelfExitedAgentIsReapedAsExitedWithoutWritingTheStateFile) {
  auto instance = launch_instance(thread_.id, AgentKind::Pi{});
  auto session = start(thread_, instance, {"exit", "3"});
  ASSERT_TRUE(rt().select_thread(thread_.id));
  EXPECT_EQ(selection().session_id, session.session_id);
  auto written = state_stamp();
  take_events();

  ASSERT_TRUE(testing::eventually([&] {
    rt().reap_sessions();
    return !record(session.session_id)->status.is<SessionStatus::Running>();
  }));
  auto reaped = *record(session.session_id);
  EXPECT_EQ(reaped.status, SessionStatus(SessionStatus::Exited{3}));
  EXPECT_GE(reaped.ended_at, reaped.started_at);
  EXPECT_EQ(selection().session_id, std::nullopt);
  EXPECT_EQ(selection().thread_id, thread_.id);
  EXPECT_EQ(state_stamp(), written);
  EXPECT_EQ(stored(instance.id).desired_process, DesiredProcessState::Open);

  auto events = take_events();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<morv_core::event::SessionChanged>(events[0]));
  EXPECT_EQ(std::get<morv_core::event::SessionChanged>(events[0]).session, reaped);
  EXPECT_TRUE(std::holds_alternative<morv_core::event::ProjectsChanged>(events[1]));

  // Nothing more to reap: no lock, no event.
  rt().reap_sessions();
  EXPECT_TRUE(take_events().empty());
}

// An agent that cannot start (a program not found) ends at once with a
// non-zero status, and the last words on its screen say why.
TEST_F(StopReap, QuickNonZeroExitsAreKeptAsFailedStartsWithTheirLastLine) {
  auto instance = launch_instance(thread_.id, AgentKind::Pi{});
  struct Case {
    std::vector<std::string> args;
    std::chrono::seconds age;
    std::vector<FailedStart> want;
    const char* why;
  };
  const Case cases[] = {
      {{"exit", "127", "  sh: 1: pi: not found  "},
       std::chrono::seconds(0),
       {FailedStart{thread_.id, AgentKind::Pi{}, 127, "sh: 1: pi: not found"}},
       "at once, with a message and a blank line after it"},
      {{"exit", "2"},
       std::chrono::seconds(0),
       {FailedStart{thread_.id, AgentKind::Pi{}, 2, ""}},
       "silently"},
      {{"exit", "0", "bye"}, std::chrono::seconds(0), {}, "a clean exit"},
      {{"exit", "1", "late"}, kFailedStartWindow + std::chrono::seconds(5), {}, "after a while"},
  };
  for (const Case& c : cases) {
    auto session = start(thread_, instance, c.args, c.age);
    ASSERT_TRUE(testing::eventually([&] {
      rt().reap_sessions();
      return !record(session.session_id)->status.is<SessionStatus::Running>();
    })) << c.why;
    EXPECT_EQ(rt().take_failed_starts(), c.want) << c.why;
  }
  EXPECT_TRUE(rt().take_failed_starts().empty()) << "taken once";
}

TEST_F(StopReap, ReapedSessionWithoutRecordStillClearsTheSelectionAndNotifies) {
  auto id = morv_core::SessionId::random();
  ASSERT_TRUE(
      rt().pty()->spawn(id, agent_.string(), {"exit", "0"}, project_dir_.string(), {}, 100, 32));
  rt().selection().lock()->session_id = id;
  take_events();
  ASSERT_TRUE(testing::eventually([&] {
    rt().reap_sessions();
    return !selection().session_id.has_value();
  }));
  auto events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<morv_core::event::ProjectsChanged>(events[0]));
  EXPECT_TRUE(sessions().empty());
}

TEST_F(StopReap, InstanceStopWithAndWithoutClosing) {
  struct Case {
    const char* why;
    bool close;
    DesiredProcessState after;
    bool rewrites_state;
  } cases[] = {
      {"restart keeps the store", false, DesiredProcessState::Open, false},
      {"stop closes the instance", true, DesiredProcessState::Closed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto instance = launch_instance(thread_.id, AgentKind::Pi{});
    auto session = start(thread_, instance);
    auto written = state_stamp();
    take_events();

    ASSERT_TRUE(rt().stop_agent_instance(instance.id, c.close));
    auto stopped = *record(session.session_id);
    EXPECT_TRUE(stopped.status.is<SessionStatus::Stopped>());
    EXPECT_GE(stopped.ended_at, stopped.started_at);
    EXPECT_EQ(stored(instance.id).desired_process, c.after);
    EXPECT_EQ(state_stamp() != written, c.rewrites_state);
    // The process left the PtyManager with the kill: nothing to reap later.
    EXPECT_FALSE(rt().pty()->turn_activity(session.session_id).has_value());
    auto events = take_events();
    ASSERT_EQ(events.size(), 1u);  // SessionChanged only; the caller emits
    EXPECT_EQ(std::get<morv_core::event::SessionChanged>(events[0]).session, stopped);
  }
}

TEST_F(StopReap, StopAfterTheAgentExitedByItselfLeavesTheRecordExited) {
  auto instance = launch_instance(thread_.id, AgentKind::Pi{});
  auto session = start(thread_, instance, {"exit", "7"});
  ASSERT_TRUE(testing::eventually([&] {
    rt().reap_sessions();
    return !record(session.session_id)->status.is<SessionStatus::Running>();
  }));
  take_events();
  ASSERT_TRUE(rt().stop_agent_instance(instance.id, false));
  ASSERT_TRUE(rt().stop_agent_process_for_thread(thread_.id, false));
  EXPECT_EQ(record(session.session_id)->status, SessionStatus(SessionStatus::Exited{7}));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(StopReap, StoppingTheSelectedSessionMovesTheSelectionToTheLastOtherRunningOne) {
  auto pi = launch_instance(thread_.id, AgentKind::Pi{});
  auto codex = launch_instance(thread_.id, AgentKind::Codex{});
  auto claude = launch_instance(thread_.id, AgentKind::Claude{});
  auto s_pi = start(thread_, pi);
  start(thread_, codex);
  auto s_claude = start(thread_, claude);
  ASSERT_TRUE(rt().select_thread_memory(thread_.id));
  ASSERT_EQ(selection().session_id, s_pi.session_id);  // the first recorded

  ASSERT_TRUE(rt().stop_agent_instance(pi.id, false));
  EXPECT_EQ(selection().session_id, s_claude.session_id);

  // Stopping a session that is not selected leaves the selection alone.
  ASSERT_TRUE(rt().stop_agent_instance(codex.id, false));
  EXPECT_EQ(selection().session_id, s_claude.session_id);
  ASSERT_TRUE(rt().stop_agent_instance(claude.id, false));
  EXPECT_EQ(selection().session_id, std::nullopt);
  EXPECT_EQ(selection().thread_id, thread_.id);
}

TEST_F(StopReap, ThreadStopKillsEveryRunningAgentAndClosesOneBinding) {
  auto pi = launch_instance(thread_.id, AgentKind::Pi{});
  auto codex = launch_instance(thread_.id, AgentKind::Codex{});
  auto s_pi = start(thread_, pi);
  auto s_codex = start(thread_, codex);
  ASSERT_TRUE(rt().select_thread_memory(thread_.id));
  take_events();

  ASSERT_TRUE(rt().stop_agent_process_for_thread(thread_.id, true));
  EXPECT_TRUE(record(s_pi.session_id)->status.is<SessionStatus::Stopped>());
  EXPECT_TRUE(record(s_codex.session_id)->status.is<SessionStatus::Stopped>());
  // Only the binding of the first running record's agent is closed.
  EXPECT_EQ(stored(pi.id).desired_process, DesiredProcessState::Closed);
  EXPECT_EQ(stored(codex.id).desired_process, DesiredProcessState::Open);
  EXPECT_EQ(selection().session_id, std::nullopt);
  EXPECT_EQ(events_of<morv_core::event::SessionChanged>(take_events()).size(), 2u);
}

TEST_F(StopReap, ThreadStopWithNothingRunning) {
  auto codex = launch_instance(thread_.id, AgentKind::Codex{});
  auto other = add_directory_thread(project_, project_dir_);

  // Nothing running, nothing remembered: success, nothing written.
  auto written = state_stamp();
  ASSERT_TRUE(rt().stop_agent_process_for_thread(other.id, true));
  ASSERT_TRUE(rt().stop_agent_process_for_thread(morv_core::ThreadId::random(), true));
  EXPECT_EQ(state_stamp(), written);

  // Nothing running, Codex remembered: its binding is closed.
  ASSERT_TRUE(rt().store()->lock()->set_agent_for_thread(thread_.id, AgentKind::Codex{}));
  ASSERT_TRUE(rt().stop_agent_process_for_thread(thread_.id, true));
  EXPECT_EQ(stored(codex.id).desired_process, DesiredProcessState::Closed);
  EXPECT_TRUE(events_of<morv_core::event::SessionChanged>(take_events()).empty());
}

TEST_F(StopReap, StoppingAnotherThreadLeavesTheSelectionUntouched) {
  auto other = add_directory_thread(project_, project_dir_);
  auto mine = launch_instance(thread_.id, AgentKind::Pi{});
  auto theirs = launch_instance(other.id, AgentKind::Pi{});
  auto s_mine = start(thread_, mine);
  start(other, theirs);
  ASSERT_TRUE(rt().select_thread_memory(thread_.id));
  auto before = selection();
  ASSERT_TRUE(rt().stop_agent_process_for_thread(other.id, false));
  EXPECT_EQ(selection(), before);
  EXPECT_EQ(before.session_id, s_mine.session_id);
}

TEST_F(StopReap, FailingCloseLeavesEverythingRunning) {
  auto instance = launch_instance(thread_.id, AgentKind::Pi{});
  auto session = start(thread_, instance);
  take_events();
  ops_.fail(morv_testing::FaultyFileOps::Step::Rename);
  auto by_instance = rt().stop_agent_instance(instance.id, true);
  auto by_thread = rt().stop_agent_process_for_thread(thread_.id, true);
  ops_.heal();
  ASSERT_FALSE(by_instance);
  ASSERT_FALSE(by_thread);
  EXPECT_TRUE(by_instance.error().message().starts_with("io: "));
  EXPECT_TRUE(by_thread.error().message().starts_with("io: "));
  EXPECT_TRUE(record(session.session_id)->status.is<SessionStatus::Running>());
  EXPECT_TRUE(rt().pty()->turn_activity(session.session_id).has_value());
  EXPECT_TRUE(take_events().empty());

  auto unknown = morv_core::AgentInstanceId::random();
  EXPECT_EQ(rt().stop_agent_instance(unknown, true).error().message(), "project not found");
  EXPECT_TRUE(rt().stop_agent_instance(unknown, false));
}

// Children of this process named `comm`, running or ended and not yet
// waited for (zombies).
int children_named(const std::string& comm) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  while (dirent* entry = readdir(proc)) {
    std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = testing::read_file("/proc/" + name + "/stat");
    auto open = stat.find('(');
    auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
      continue;
    long ppid = std::strtol(stat.c_str() + close + 4, nullptr, 10);
    if (ppid == getpid() && stat.substr(open + 1, close - open - 1) == comm) {
      ++count;
    }
  }
  closedir(proc);
  return count;
}

TEST_F(StopReap, DetachedChildrenAreCollectedWithoutStealingExitStatuses) {
  auto instance = launch_instance(thread_.id, AgentKind::Pi{});
  auto session = start(thread_, instance, {"exit", "3"});
  testing::write_executable(dir_ / "morv-detached", "#!/bin/sh\nexit 5\n");
  morv_agent::LaunchSpec launch;
  launch.program = (dir_ / "morv-detached").string();
  launch.cwd = project_dir_;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(spawn_detached_pi(morv_core::real_process_runner(), launch));

  ASSERT_TRUE(testing::eventually([&] {
    rt().reap_sessions();
    return !record(session.session_id)->status.is<SessionStatus::Running>();
  }));
  EXPECT_EQ(record(session.session_id)->status, SessionStatus(SessionStatus::Exited{3}));
  // Each child was waited for by its own id: none is left as a zombie.
  EXPECT_TRUE(testing::eventually([] { return children_named("morv-detached") == 0; }));
}

// CloseSession must end the process itself, not only mark its record: the
// stand-in runs on until it is killed.
TEST_F(StopReap, CloseSessionKillsTheRunningProcess) {
  auto instance = launch_instance(thread_.id, AgentKind::Pi{});
  auto session = start(thread_, instance);
  // The terminal child may not have reached its exec yet.
  ASSERT_TRUE(testing::eventually([] { return children_named("sleep") == 1; }));

  ASSERT_TRUE(rt().handle(morv_core::command::CloseSession{session.session_id}));

  EXPECT_TRUE(record(session.session_id)->status.is<SessionStatus::Stopped>());
  EXPECT_FALSE(rt().pty()->terminal_snapshot(session.session_id));
  EXPECT_TRUE(testing::eventually([] { return children_named("sleep") == 0; }));
}

// `wt remove` of the command-line tool removes the thread of a worktree
// whose agent the desktop shows: once the desktop follows the file, that
// agent no longer runs on in the selection with no row to stop it from.
TEST_F(StopReap, AnAgentWhoseThreadWasRemovedElsewhereStopsWhenTheFileIsFollowed) {
  const auto other = add_directory_thread(project_, project_dir_);
  auto removed_instance = launch_instance(thread_.id, AgentKind::Pi{});
  auto kept_instance = launch_instance(other.id, AgentKind::Pi{});
  auto removed = start(thread_, removed_instance);
  auto kept = start(other, kept_instance);
  ASSERT_TRUE(testing::eventually([] { return children_named("sleep") == 2; }));
  ASSERT_TRUE(rt().select_thread(thread_.id));
  ASSERT_EQ(selection().session_id, removed.session_id);
  {
    auto elsewhere = morv_store::Store::open(state_path());
    ASSERT_TRUE(elsewhere.has_value());
    ASSERT_TRUE(elsewhere->remove_thread(thread_.id));
  }

  must(morv_core::command::FollowStateFile{});

  EXPECT_TRUE(record(removed.session_id)->status.is<SessionStatus::Stopped>());
  EXPECT_TRUE(record(kept.session_id)->status.is<SessionStatus::Running>());
  EXPECT_TRUE(testing::eventually([] { return children_named("sleep") == 1; }));
  const morv_core::Selection after = selection();
  EXPECT_EQ(after.thread_id, std::nullopt);
  EXPECT_EQ(after.session_id, std::nullopt);
  EXPECT_EQ(after.workspace_path, std::nullopt);
  EXPECT_EQ(after.project_id, project_) << "narrowed to the project, which is still there";
}

}  // namespace
}  // namespace morv_runtime
