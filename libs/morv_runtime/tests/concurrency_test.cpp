// The UI thread's reads running against the worker's requests: snapshots,
// reaping and the other per-frame reads on one thread while refreshes,
// selections, launches and stops run on another. Meant for the
// ThreadSanitizer build, which reports any unguarded access; the plain build
// checks that the end state is consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

using morv_core::AgentKind;
using morv_core::ProjectKind;
using morv_core::SessionStatus;

class Concurrency : public testing::RuntimeFixture {};

TEST_F(Concurrency, FrameReadsWhileRequestsRun) {
  testing::write_executable(
      dir_ / "agent.sh", "#!/bin/sh\nif [ \"$1\" = exit ]; then exit \"$2\"; fi\nexec sleep 60\n");
  auto repo = empty_repo("repo");
  auto project = add_project(repo, ProjectKind::Git, "repo");
  ASSERT_TRUE(rt().refresh_project(project));
  auto thread = rt().store()->lock()->threads_for_project(project).at(0);

  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread ui([&] {
    while (!stop) {
      auto snapshot = rt().snapshot();
      rt().reap_sessions();
      (void)rt().prefs();
      (void)rt().agent_for_thread(thread.id);
      (void)rt().has_saved_agent_session(thread.id, AgentKind::Pi{});
      for (const auto& p : snapshot.projects) {
        for (const auto& s : p.sessions) (void)s.status.is<SessionStatus::Running>();
      }
      ++frames;
    }
  });
  ASSERT_TRUE(testing::eventually([&] { return frames > 0; }));

  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(rt().refresh_project(project));
    ASSERT_TRUE(rt().select_thread(thread.id));
    auto instance = launch_instance(
        thread.id, round % 2 ? AgentKind(AgentKind::Pi{}) : AgentKind(AgentKind::Codex{}));
    std::vector<morv_core::SessionId> ids;
    for (const char* mode : {"run", "exit"}) {
      auto id = morv_core::SessionId::random();
      auto other = rt().store()->lock()->create_agent_instance(thread.id, AgentKind::Claude{});
      ASSERT_TRUE(other);
      // Recorded before the start, so that a reap on the UI thread always
      // finds the record of a process that already ended.
      rt().record_session(
          morv_core::TermSession::make(thread.workspace.path, AgentKind::Claude{}, id,
                                       std::string(mode) == "run" ? instance.id : other->id,
                                       thread.id, project, morv_core::now_utc()));
      std::vector<std::string> args = {mode, "0"};
      ASSERT_TRUE(rt().pty()->spawn(id, (dir_ / "agent.sh").string(), args,
                                    thread.workspace.path.string(), {}, 100, 32));
      ids.push_back(id);
    }
    ASSERT_TRUE(rt().select_thread_memory(thread.id));
    ASSERT_TRUE(rt().stop_agent_instance(instance.id, round % 2 == 0));
    ASSERT_TRUE(rt().stop_agent_process_for_thread(thread.id, true));
    rt().emit_projects_changed();
  }
  int seen = frames;
  ASSERT_TRUE(testing::eventually([&] { return frames > seen; }));
  stop = true;
  ui.join();

  for (const auto& session : sessions()) {
    EXPECT_FALSE(session.status.is<SessionStatus::Running>());
  }
  EXPECT_EQ(selection().session_id, std::nullopt);
  EXPECT_GE(take_events().size(), 8u);
}

}  // namespace
}  // namespace morv_runtime
