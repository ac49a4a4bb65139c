// End to end: requests go through `Runtime::handle` as the desktop
// program's worker sends them, against real git repositories, real
// pseudo-terminals running the user's login shell (/bin/bash), and stand-in
// agents that report their turns through the hooks Morv gives them, which
// call back a stand-in desktop executable in its "--agent-event" side mode.
// The test user's login profile puts the stand-ins first on PATH.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>

#include "e2e_stand_ins.hpp"
#include "lifecycle_hooks.hpp"
#include "morv_runtime/agent_event_mode.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime::testing {
namespace {

namespace cmd = morv_core::command;
using morv_core::AgentKind;
using morv_core::PersistedTurnHint;
using morv_core::ProviderSessionRef;
using morv_core::SessionStatus;
using morv_pty::TurnActivity;

class EndToEnd : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    install_stand_ins(root() / "bin");
    write_file(home() / ".bash_profile",
               "export PATH='" + (root() / "bin").string() + "':\"$PATH\"\n");
    fs::create_directories(pid_dir());
    process_env_.set("MORV_E2E_PID_DIR", pid_dir().string());
    hook_executable_ = fs::path(MORV_AGENT_EVENT_TEST_BIN);
    open_runtime();
  }

  fs::path pid_dir() const { return root() / "pids"; }

  // The visible screen as one text, rows joined without separators so that
  // a wrapped line reads as one.
  std::string screen(const morv_core::SessionId& id) {
    auto snap = rt().pty()->terminal_snapshot(id);
    if (!snap) return {};
    std::string text;
    for (const auto& cell : snap->cells) text += cell.contents.empty() ? " " : cell.contents;
    return text;
  }

  ::testing::AssertionResult shows(const morv_core::SessionId& id, const std::string& text) {
    if (eventually([&] { return screen(id).find(text) != std::string::npos; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "screen never showed \"" << text << "\":\n"
                                         << screen(id);
  }

  void type(const morv_core::SessionId& id, const std::string& line) {
    ASSERT_TRUE(rt().pty()->write(id, line + "\r").has_value());
  }

  bool turn_becomes(const morv_core::SessionId& id, TurnActivity want) {
    return eventually([&] { return rt().pty()->turn_activity(id) == want; });
  }

  morv_core::TermSession running_in(const morv_core::ThreadId& thread) {
    for (const auto& s : running_sessions()) {
      if (s.thread_id == thread) return s;
    }
    ADD_FAILURE() << "nothing runs in thread " << thread.to_string();
    return {};
  }

  morv_core::ThreadAgentBinding instance_of(const morv_core::ThreadId& thread,
                                            const AgentKind& agent) {
    for (const auto& b : bindings_of(thread)) {
      if (b.agent_key == agent.key()) return b;
    }
    ADD_FAILURE() << "no " << agent.label() << " instance in thread " << thread.to_string();
    return {};
  }

  // The process id a stand-in wrote when it started.
  pid_t agent_pid(const std::string& agent) {
    pid_t pid = 0;
    EXPECT_TRUE(eventually([&] {
      std::ifstream in(pid_dir() / (agent + ".pid"));
      return static_cast<bool>(in >> pid) && pid > 0;
    }));
    return pid;
  }

  // Gone, or a zombie waiting for whoever inherited it.
  static bool process_gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  }

  static std::string uuid_of(const ProviderSessionRef& ref) {
    if (const auto* pi = ref.get_if<ProviderSessionRef::Pi>()) return pi->session_id.to_string();
    if (const auto* claude = ref.get_if<ProviderSessionRef::Claude>()) {
      return claude->session_id.to_string();
    }
    return {};
  }
};

TEST_F(EndToEnd, PiInANewWorktreeReportsItsTurnsAndComesBackAfterARestart) {
  auto repo = root() / "src" / "app";
  make_repo(repo);
  fs::create_directories(repo / "pkg");
  auto project = add_project(repo / "pkg");
  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Git project added"});
  auto main_thread = threads_of(project.id).at(0);

  must(cmd::CreateWorktree{project.id, "feat/e2e", std::string("main"), true});

  auto dir = root() / "src" / "worktrees" / "app" / "feat-e2e";
  auto events = take_events();
  std::vector<std::string> progress;
  for (const auto& p : events_of<morv_core::event::Progress>(events)) progress.push_back(p.message);
  EXPECT_EQ(progress,
            (std::vector<std::string>{"Creating " + dir.string() + " from main\u2026", "Done"}));
  EXPECT_EQ(notices(events), std::vector<std::string>{"Pi started in thread"});
  auto wt_thread = threads_of(project.id).at(1);
  EXPECT_EQ(wt_thread.workspace.path, dir);
  auto pi = running_in(wt_thread.id);
  EXPECT_EQ(selection().session_id, pi.session_id);
  auto pi_id = uuid_of(instance_of(wt_thread.id, AgentKind::Pi{}).provider_ref);
  EXPECT_TRUE(shows(pi.session_id, "[--session-id] [" + pi_id + "] [--extension]"));
  EXPECT_TRUE(shows(pi.session_id, "pi: new conversation " + pi_id));

  // A typed line starts a turn; the agent's extension reports the end.
  type(pi.session_id, "hello");
  EXPECT_TRUE(turn_becomes(pi.session_id, TurnActivity::Working));
  EXPECT_TRUE(shows(pi.session_id, "pi: working on hello"));
  type(pi.session_id, "done");
  EXPECT_TRUE(turn_becomes(pi.session_id, TurnActivity::Finished));
  EXPECT_TRUE(shows(pi.session_id, "pi: settled"));
  // Starting the running agent again is the short cut, after the agents'
  // reports were read back into the store.
  must(cmd::StartPi{wt_thread.id});
  EXPECT_EQ(instance_of(wt_thread.id, AgentKind::Pi{}).last_turn, PersistedTurnHint::Finished);
  type(pi.session_id, "more work");
  EXPECT_TRUE(shows(pi.session_id, "pi: working on more work"));

  // Claude Code in the main worktree, one finished turn.
  must(cmd::StartAgent{main_thread.id, AgentKind::Claude{}});
  auto claude = running_in(main_thread.id);
  auto claude_id = uuid_of(instance_of(main_thread.id, AgentKind::Claude{}).provider_ref);
  EXPECT_TRUE(shows(claude.session_id, "claude: new conversation " + claude_id));
  type(claude.session_id, "hi");
  EXPECT_TRUE(turn_becomes(claude.session_id, TurnActivity::Working));
  type(claude.session_id, "done");
  EXPECT_TRUE(turn_becomes(claude.session_id, TurnActivity::Finished));
  EXPECT_TRUE(shows(claude.session_id, "claude: stopped"));

  // Pi leaves by itself in the middle of its turn; reaping notes the exit
  // and keeps the instance open.
  type(pi.session_id, "exit 3");
  ASSERT_TRUE(eventually([&] {
    rt().reap_sessions();
    return running_sessions().size() == 1;
  }));
  auto exited = sessions();
  auto pi_record = std::find_if(exited.begin(), exited.end(),
                                [&](const auto& s) { return s.session_id == pi.session_id; });
  ASSERT_NE(pi_record, exited.end());
  ASSERT_NE(pi_record->status.exited(), nullptr);
  EXPECT_EQ(pi_record->status.exited()->code, 3);

  // A third thread whose finished agent is not to come back.
  git(repo, "worktree add -q -b idle " + quoted(root() / "src" / "worktrees" / "app" / "idle"));
  must(cmd::RefreshProject{project.id});
  auto idle_thread = threads_of(project.id).at(2);
  must(cmd::StartAgent{idle_thread.id, AgentKind::Pi{}});
  auto idle_pi = running_in(idle_thread.id);
  EXPECT_TRUE(shows(idle_pi.session_id, "pi: new conversation"));
  type(idle_pi.session_id, "x");
  type(idle_pi.session_id, "done");
  EXPECT_TRUE(shows(idle_pi.session_id, "pi: settled"));
  must(cmd::SelectThread{main_thread.id, false});

  // Restart of the program on the same state file.
  open_runtime();
  must(cmd::Bootstrap{});

  EXPECT_EQ(notices(take_events()),
            (std::vector<std::string>{"Claude Code resumed in thread", "Pi resumed in thread"}));
  auto restored = running_sessions();
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[0].thread_id, main_thread.id);
  EXPECT_EQ(restored[1].thread_id, wt_thread.id);
  EXPECT_TRUE(shows(restored[0].session_id, "[--resume] [" + claude_id + "]"));
  EXPECT_TRUE(shows(restored[0].session_id, "claude: resumed " + claude_id));
  EXPECT_TRUE(shows(restored[1].session_id, "pi: continuing " + pi_id));
  auto sel = selection();
  EXPECT_EQ(sel.thread_id, main_thread.id);
  EXPECT_EQ(sel.session_id, restored[0].session_id);
  EXPECT_EQ(instance_of(main_thread.id, AgentKind::Claude{}).last_turn,
            PersistedTurnHint::Finished);
}

TEST_F(EndToEnd, CodexLearnsItsConversationIdAndResumesIt) {
  auto repo = root() / "app";
  make_repo(repo);
  auto project = add_project(repo);
  auto thread = threads_of(project.id).at(0);

  must(cmd::StartAgent{thread.id, AgentKind::Codex{}});
  auto codex = running_in(thread.id);
  EXPECT_TRUE(shows(codex.session_id, "codex: new conversation"));

  // The identity watcher finds the session file Codex wrote.
  std::string id;
  ASSERT_TRUE(eventually([&] {
    auto instance = instance_of(thread.id, AgentKind::Codex{});
    const auto* learned = instance.provider_ref.get_if<ProviderSessionRef::Codex>();
    if (learned) id = learned->thread_id;
    return learned != nullptr;
  }));
  type(codex.session_id, "done");
  EXPECT_TRUE(turn_becomes(codex.session_id, TurnActivity::Finished));

  must(cmd::StopAgent{thread.id});
  take_events();
  must(cmd::StartAgent{thread.id, AgentKind::Codex{}});

  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Codex resumed in thread"});
  auto resumed = running_in(thread.id);
  EXPECT_TRUE(shows(resumed.session_id, "[resume] [--cd] [" + repo.string() + "] [" + id + "]"));
  EXPECT_TRUE(shows(resumed.session_id, "codex: resumed " + id + " in " + repo.string()));
  EXPECT_EQ(instance_of(thread.id, AgentKind::Codex{}).last_turn, PersistedTurnHint::Finished);
}

TEST_F(EndToEnd, AMissingClaudeConversationStartsAnewOnlyWhenNothingWasSaid) {
  fs::create_directories(root() / "notes");
  auto project = add_project(root() / "notes");
  auto thread = threads_of(project.id).at(0);
  must(cmd::StartAgent{thread.id, AgentKind::Claude{}});
  auto id = uuid_of(instance_of(thread.id, AgentKind::Claude{}).provider_ref);
  EXPECT_TRUE(shows(running_in(thread.id).session_id, "claude: new conversation " + id));
  must(cmd::StopAgent{thread.id});
  auto transcripts = root() / "claude" / "projects";
  ASSERT_TRUE(fs::exists(transcripts));

  // Nothing was said yet: the same id starts a new conversation.
  fs::remove_all(transcripts);
  take_events();
  must(cmd::StartAgent{thread.id, AgentKind::Claude{}});
  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Claude Code started in thread"});
  auto session = running_in(thread.id);
  EXPECT_TRUE(shows(session.session_id, "[--session-id] [" + id + "]"));
  type(session.session_id, "hi");
  type(session.session_id, "done");
  EXPECT_TRUE(turn_becomes(session.session_id, TurnActivity::Finished));
  must(cmd::StopAgent{thread.id});

  // After a finished turn the conversation mattered: refuse a silent
  // replacement.
  fs::remove_all(transcripts);
  auto refused = handle(cmd::StartAgent{thread.id, AgentKind::Claude{}});
  ASSERT_FALSE(refused.has_value());
  const std::string message =
      "saved Claude Code conversation is missing; refusing to create a silent replacement";
  EXPECT_EQ(refused.error().message(), message);
  auto stored = instance_of(thread.id, AgentKind::Claude{});
  EXPECT_EQ(stored.last_error, message);
  EXPECT_TRUE(stored.started_once);
  EXPECT_TRUE(running_sessions().empty());
}

TEST_F(EndToEnd, RemovingADirtyWorktreeIsRefusedUntilForcedAndStopsItsAgent) {
  auto repo = root() / "app";
  make_repo(repo);
  auto project = add_project(repo);
  must(cmd::CreateWorktree{project.id, "dirty", std::nullopt, true});
  auto dir = root() / "worktrees" / "app" / "dirty";
  auto thread = threads_of(project.id).at(1);
  auto pi = running_in(thread.id);
  EXPECT_TRUE(shows(pi.session_id, "pi: new conversation"));
  auto pid = agent_pid("pi");
  write_file(dir / "notes.txt", "not committed\n");
  auto before = data();

  auto refused = handle(cmd::RemoveWorktree{project.id, dir, false});

  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().message().starts_with("git failed (")) << refused.error().message();
  EXPECT_EQ(data(), before);
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  type(pi.session_id, "still here");
  EXPECT_TRUE(shows(pi.session_id, "pi: working on still here"));

  must(cmd::RemoveWorktree{project.id, dir, true});

  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(threads_of(project.id).size(), 1u);
  EXPECT_TRUE(running_sessions().empty());
  EXPECT_TRUE(eventually([&] { return process_gone(pid); }));
}

TEST_F(EndToEnd, StoppingAnAgentLeavesNoProcessBehind) {
  fs::create_directories(root() / "notes");
  auto project = add_project(root() / "notes");
  auto thread = threads_of(project.id).at(0);
  must(cmd::StartAgent{thread.id, AgentKind::Pi{}});
  auto session = running_in(thread.id);
  EXPECT_TRUE(shows(session.session_id, "pi: new conversation"));
  auto pid = agent_pid("pi");
  type(session.session_id, "busy");
  EXPECT_TRUE(shows(session.session_id, "pi: working on busy"));

  must(cmd::StopAgent{thread.id});

  EXPECT_TRUE(eventually([&] { return process_gone(pid); }));
  EXPECT_FALSE(rt().pty()->terminal_snapshot(session.session_id).has_value());
  ASSERT_EQ(sessions().size(), 1u);
  EXPECT_TRUE(sessions()[0].status.is<SessionStatus::Stopped>());
  EXPECT_EQ(instance_of(thread.id, AgentKind::Pi{}).desired_process,
            morv_core::DesiredProcessState::Closed);
}

TEST_F(EndToEnd, AnAgentGetsItsWorktreeBranchAndProxiesInItsEnvironment) {
  auto repo = root() / "app";
  make_repo(repo);
  auto project = add_project(repo);
  auto thread = threads_of(project.id).at(0);
  must(cmd::SetProxy{" http://proxy.test:3128 ", "", ""});
  AgentKind probe = AgentKind::Custom{
      "sh",
      {"-c",
       "echo \"<wt=$MORV_WORKTREE main=$MORV_MAIN_REPO branch=${MORV_BRANCH-none} "
       "base=${MORV_QUICK_BASE-none} proxy=$HTTPS_PROXY hooks=${MORV_AGENT_ACTIVITY_FILE:+set}>\";"
       " read _"}};

  must(cmd::StartAgent{thread.id, probe});
  EXPECT_TRUE(shows(running_in(thread.id).session_id,
                    "<wt=" + repo.string() + " main=" + repo.string() +
                        " branch=main base=main proxy=http://proxy.test:3128 hooks=set>"));

  // On a detached HEAD there is no branch to give, and the start goes on.
  must(cmd::StopAgent{thread.id});
  git(repo, "checkout -q --detach");
  must(cmd::StartAgent{thread.id, probe});
  EXPECT_TRUE(shows(running_in(thread.id).session_id, " branch=none base=main "));
}

}  // namespace
}  // namespace morv_runtime::testing
