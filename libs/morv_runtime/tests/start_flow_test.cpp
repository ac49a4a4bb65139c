// The agent start flow and the agent commands built on it: what may start,
// what is stopped first, which instance launches and whether it resumes,
// what a refusal or launch failure leaves in the store, and the session
// records, selection and events of a successful start. Most cases run with
// the dry-run switch (a `Running` record, no process); the ones about
// processes run real stand-in programs.
#include "start_flow.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "codex_watcher.hpp"
#include "lifecycle_hooks.hpp"
#include "morv_core/log.hpp"
#include "morv_testing/fake_process_runner.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime::testing {
namespace {

namespace cmd = morv_core::command;
using morv_core::AgentKind;
using morv_core::DesiredProcessState;
using morv_core::PersistedTurnHint;
using morv_core::ProviderSessionRef;
using morv_core::SessionStatus;

class StartFlow : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    env_.set("MORV_DRY_RUN_PI", "");
    workspace_ = root() / "work";
    fs::create_directories(workspace_);
    project_ = add_project(workspace_);
    thread_ = threads_of(project_.id).at(0);
    take_events();
  }

  // Changes the stored data directly and saves it, for states no request
  // produces on its own.
  template <class F>
  void mutate(F change) {
    auto store = rt().store()->lock();
    change(store->data());
    ASSERT_TRUE(store->save().has_value());
  }

  morv_core::ThreadAgentBinding binding(const morv_core::AgentInstanceId& id) {
    for (const auto& b : data().agent_bindings) {
      if (b.id == id) return b;
    }
    ADD_FAILURE() << "no instance " << id.to_string();
    return {};
  }

  morv_core::ThreadAgentBinding only_binding(const AgentKind& agent) {
    std::vector<morv_core::ThreadAgentBinding> found;
    for (const auto& b : bindings_of(thread_.id)) {
      if (b.agent_key == agent.key()) found.push_back(b);
    }
    EXPECT_EQ(found.size(), 1u) << agent.key();
    return found.empty() ? morv_core::ThreadAgentBinding{} : found[0];
  }

  fs::path workspace_;
  morv_core::Project project_;
  morv_core::AgentThread thread_;
};

TEST_F(StartFlow, ADryRunRecordsARunningSessionAndSelectsIt) {
  must(cmd::StartAgent{thread_.id, AgentKind::Pi{}});

  auto running = running_sessions();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].thread_id, thread_.id);
  EXPECT_EQ(running[0].project_id, project_.id);
  EXPECT_EQ(running[0].cwd, thread_.workspace.path);
  EXPECT_EQ(running[0].started_at, running[0].ended_at);
  auto pi = only_binding(AgentKind::Pi{});
  EXPECT_EQ(running[0].instance_id, pi.id);
  EXPECT_TRUE(pi.started_once);
  EXPECT_EQ(pi.desired_process, DesiredProcessState::Open);
  EXPECT_EQ(data().threads.at(0).selected_agent, AgentKind(AgentKind::Pi{}));
  EXPECT_EQ(selection().session_id, running[0].session_id);
  EXPECT_FALSE(rt().pty()->terminal_snapshot(running[0].session_id).has_value());

  auto events = take_events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<morv_core::event::SessionChanged>(events[0]));
  EXPECT_TRUE(std::holds_alternative<morv_core::event::ProjectsChanged>(events[events.size() - 2]));
  EXPECT_EQ(notices(events), std::vector<std::string>{"Pi started in thread"});
}

TEST_F(StartFlow, TheSameAgentAlreadyRunningIsOnlySelected) {
  must(cmd::StartAgent{thread_.id, AgentKind::Pi{}});
  auto first = running_sessions().at(0);
  fs::create_directories(root() / "other");
  add_project(root() / "other");
  take_events();
  morv_core::log::LogCapture log;

  must(cmd::StartAgent{thread_.id, AgentKind::Pi{}});

  EXPECT_EQ(sessions(), std::vector<morv_core::TermSession>{first});
  EXPECT_EQ(selection().thread_id, thread_.id);
  EXPECT_EQ(selection().session_id, first.session_id);
  auto events = take_events();
  EXPECT_TRUE(notices(events).empty());
  EXPECT_EQ(events_of<morv_core::event::ProjectsChanged>(events).size(), 1u);
  EXPECT_TRUE(events_of<morv_core::event::SessionChanged>(events).empty());
  EXPECT_TRUE(log.contains("agent already running for thread"));
}

// The runtime's hook host reaches its launches: its environment places the
// activity file and its executable is the one the hooks call back. The
// launch goes to the external terminal, so the scripted runner sees it.
TEST_F(StartFlow, LaunchesAreInstrumentedThroughTheRuntimesHookHost) {
  morv_testing::FakeProcessRunner terminal;
  processes_ = &terminal;
  hook_executable_ = root() / "stand-in desktop";
  open_runtime();
  env_.unset("MORV_DRY_RUN_PI");
  env_.set("MORV_PI_EXTERNAL_TERMINAL", "");

  must(cmd::StartAgent{thread_.id, AgentKind::Claude{}});

  auto calls = terminal.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, "osascript");
  ASSERT_EQ(calls[0].args.size(), 2u);
  EXPECT_NE(calls[0].args[1].find("stand-in desktop"), std::string::npos) << calls[0].args[1];
  auto running = running_sessions();
  ASSERT_EQ(running.size(), 1u);
  auto activity = agent_activity_directory(env_.lookup());
  ASSERT_TRUE(activity.has_value());
  EXPECT_EQ(read_file(*activity / (running[0].session_id.to_string() + ".state")), "idle");
  // Nothing may use the scripted runner once it is gone.
  processes_ = &morv_core::real_process_runner();
  open_runtime();
}

TEST_F(StartFlow, StartingAnotherAgentStopsAndClosesTheRunningOne) {
  must(cmd::StartAgent{thread_.id, AgentKind::Pi{}});

  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});

  auto all = sessions();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].status.is<SessionStatus::Stopped>());
  EXPECT_EQ(all[0].label, "Pi");
  EXPECT_TRUE(all[1].status.is<SessionStatus::Running>());
  EXPECT_EQ(all[1].label, "Codex");
  EXPECT_EQ(only_binding(AgentKind::Pi{}).desired_process, DesiredProcessState::Closed);
  EXPECT_EQ(only_binding(AgentKind::Codex{}).desired_process, DesiredProcessState::Open);
  EXPECT_EQ(data().threads.at(0).selected_agent, AgentKind(AgentKind::Codex{}));
  EXPECT_EQ(selection().session_id, all[1].session_id);
}

TEST_F(StartFlow, AFreshStartReplacesTheRunningConversation) {
  must(cmd::StartAgent{thread_.id, AgentKind::Pi{}});
  auto before = only_binding(AgentKind::Pi{});
  take_events();

  must(cmd::StartAgentFresh{thread_.id, AgentKind::Pi{}});

  auto after = only_binding(AgentKind::Pi{});
  EXPECT_NE(after.id, before.id);
  EXPECT_EQ(after.generation, before.generation + 1);
  EXPECT_NE(after.provider_ref, before.provider_ref);
  auto all = sessions();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].status.is<SessionStatus::Stopped>());
  EXPECT_EQ(all[1].instance_id, after.id);
  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Pi started in thread"});

  // Instance-keyed, a fresh start keeps the id and raises the generation.
  ASSERT_TRUE(rt().start_agent_instance(after.id, {.fresh = true, .select = true}).has_value());
  auto again = only_binding(AgentKind::Pi{});
  EXPECT_EQ(again.id, after.id);
  EXPECT_EQ(again.generation, after.generation + 1);
  ASSERT_EQ(running_sessions().size(), 1u);
  EXPECT_EQ(running_sessions()[0].instance_id, after.id);
  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Pi started in thread"});
}

TEST_F(StartFlow, AStartedCodexWhoseConversationIsUnknownIsNotReplacedSilently) {
  const std::string refusal =
      "Codex session identity is still being reconciled; refusing to start a different "
      "conversation";
  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  auto codex = only_binding(AgentKind::Codex{});
  ASSERT_TRUE(codex.provider_ref.is<ProviderSessionRef::PendingIdentity>());

  // While it runs, the same request is the short cut, not a refusal.
  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  must(cmd::StopAgent{thread_.id});
  must(cmd::SetAgentForThread{thread_.id, AgentKind::Pi{}});

  struct Case {
    const char* why;
    morv_core::Command command;
  } cases[] = {
      {"thread-keyed", cmd::StartAgent{thread_.id, AgentKind::Codex{}}},
      {"instance-keyed", cmd::StartAgentInstance{codex.id}},
      {"restart", cmd::RestartAgent{thread_.id, AgentKind::Codex{}}},
  };
  for (auto& c : cases) {
    mutate([](morv_store::StoreData& d) { d.agent_bindings.at(0).last_error.reset(); });
    auto result = handle(c.command);
    ASSERT_FALSE(result.has_value()) << c.why;
    EXPECT_EQ(result.error().message(), refusal) << c.why;
    auto stored = binding(codex.id);
    EXPECT_EQ(stored.last_error, refusal) << c.why;
    EXPECT_EQ(stored.last_exit_code, std::nullopt) << c.why;
    EXPECT_EQ(data().threads.at(0).selected_agent, AgentKind(AgentKind::Pi{})) << c.why;
    EXPECT_TRUE(running_sessions().empty()) << c.why;
  }

  must(cmd::StartAgentFresh{thread_.id, AgentKind::Codex{}});
  EXPECT_EQ(running_sessions().size(), 1u);
  EXPECT_EQ(only_binding(AgentKind::Codex{}).generation, codex.generation + 1);
}

// A Codex launch that reaping found to have failed at start, and that its
// identity watcher did not take back (it had ended, or a dry run has none),
// is taken back by the next start instead of refused.
TEST_F(StartFlow, AFailedCodexStartNotYetTakenBackIsNoReasonToRefuse) {
  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  const auto launch = running_sessions().at(0).session_id;
  must(cmd::StopAgent{thread_.id});
  rt().failed_codex_starts()->note(launch, "Codex exited with status 127");

  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  EXPECT_EQ(running_sessions().size(), 1u);
  EXPECT_EQ(only_binding(AgentKind::Codex{}).last_error, std::nullopt);
  EXPECT_EQ(notices(take_events()).back(), "Codex started in thread") << "not resumed";
}

TEST_F(StartFlow, RestartResumesTheSameInstanceAndKeepsItOpen) {
  must(cmd::StartAgent{thread_.id, AgentKind::Claude{}});
  auto first = only_binding(AgentKind::Claude{});
  take_events();

  must(cmd::RestartAgent{thread_.id, AgentKind::Claude{}});

  auto after = only_binding(AgentKind::Claude{});
  EXPECT_EQ(after.id, first.id);
  EXPECT_EQ(after.desired_process, DesiredProcessState::Open);
  EXPECT_TRUE(after.last_resumed_at.has_value());
  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Claude Code resumed in thread"});
  auto all = sessions();
  ASSERT_EQ(all.size(), 1u) << "the restarted instance's old record is replaced";
  EXPECT_TRUE(all[0].status.is<SessionStatus::Running>());

  must(cmd::RestartAgentInstance{first.id});
  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"Claude Code resumed in thread"});
}

TEST_F(StartFlow, InstancesOfOneThreadRunSideBySideUntilAThreadKeyedStart) {
  must(cmd::AddAgentInstance{thread_.id, AgentKind::Pi{}});
  must(cmd::AddAgentInstance{thread_.id, AgentKind::Pi{}});
  auto pis = bindings_of(thread_.id);
  ASSERT_EQ(pis.size(), 2u);
  EXPECT_EQ(running_sessions().size(), 2u);
  EXPECT_TRUE(pis[0].started_once && pis[1].started_once);

  must(cmd::StopAgentInstance{pis[0].id});
  EXPECT_EQ(binding(pis[0].id).desired_process, DesiredProcessState::Closed);
  ASSERT_EQ(running_sessions().size(), 1u);
  // The instance-keyed start of the stopped one leaves the other running.
  must(cmd::StartAgentInstance{pis[0].id});
  EXPECT_EQ(running_sessions().size(), 2u);

  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  auto running = running_sessions();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].label, "Codex");
}

TEST_F(StartFlow, StopPiStopsWhateverAgentRuns) {
  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  must(cmd::StopPi{thread_.id});
  EXPECT_TRUE(running_sessions().empty());
  EXPECT_EQ(only_binding(AgentKind::Codex{}).desired_process, DesiredProcessState::Closed);
  EXPECT_EQ(selection().session_id, std::nullopt);
}

TEST_F(StartFlow, StartingWithoutSelectLeavesTheSelectionAlone) {
  fs::create_directories(root() / "other");
  auto other = add_project(root() / "other");
  auto before = selection();
  auto persisted = data().last_selected_thread_id;
  take_events();

  ASSERT_TRUE(
      rt().start_agent(thread_.id, AgentKind::Pi{}, {.fresh = false, .select = false}).has_value());

  EXPECT_EQ(selection(), before);
  EXPECT_EQ(data().last_selected_thread_id, persisted);
  EXPECT_EQ(events_of<morv_core::event::ProjectsChanged>(take_events()).size(), 1u);
  (void)other;
}

TEST_F(StartFlow, UnknownInstancesAndThreadsAreRefusedBeforeAnythingHappens) {
  auto instance = morv_core::AgentInstanceId::random();
  auto thread = morv_core::ThreadId::random();
  struct Case {
    morv_core::Command command;
    std::string message;
  } cases[] = {
      {cmd::StartAgentInstance{instance}, "agent instance not found: " + instance.to_string()},
      {cmd::StartAgent{thread, AgentKind::Pi{}}, "thread not found: " + thread.to_string()},
      {cmd::StartAgentFresh{thread, AgentKind::Pi{}}, "thread not found: " + thread.to_string()},
  };
  auto before = data();
  for (auto& c : cases) {
    auto result = handle(c.command);
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
  }
  EXPECT_EQ(data(), before);
  EXPECT_TRUE(sessions().empty());
  EXPECT_TRUE(take_events().empty());
}

TEST_F(StartFlow, ALaunchDescriptionRefusalIsRecordedAndTakesBackTheFirstStart) {
  auto created = rt().store()->lock()->create_agent_instance(thread_.id, AgentKind::Claude{});
  ASSERT_TRUE(created.has_value());
  // A Claude instance holding a Pi conversation: no launch may pretend to
  // continue it.
  mutate([](morv_store::StoreData& d) {
    d.agent_bindings.at(0).provider_ref = ProviderSessionRef::Pi{morv_core::Uuid::new_v4()};
  });
  take_events();

  auto result = handle(cmd::StartAgentInstance{created->id});

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "stored provider session does not match Claude Code");
  auto stored = binding(created->id);
  EXPECT_EQ(stored.last_error, "stored provider session does not match Claude Code");
  EXPECT_FALSE(stored.started_once);
  EXPECT_EQ(stored.last_started_at, std::nullopt);
  EXPECT_EQ(stored.desired_process, DesiredProcessState::Open);
  EXPECT_TRUE(sessions().empty());
  EXPECT_TRUE(events_of<morv_core::event::SessionChanged>(take_events()).empty());
}

TEST_F(StartFlow, ACustomAgentAlwaysStartsAnew) {
  AgentKind custom = AgentKind::Custom{"my-agent", {"--flag"}};
  must(cmd::StartAgent{thread_.id, custom});
  must(cmd::StopAgent{thread_.id});
  take_events();

  must(cmd::StartAgent{thread_.id, custom});

  EXPECT_EQ(notices(take_events()), std::vector<std::string>{"my-agent started in thread"});
  EXPECT_TRUE(only_binding(custom).provider_ref.is<ProviderSessionRef::Unsupported>());
}

TEST_F(StartFlow, CloseSessionStopsTheRecordAndClosesItsInstance) {
  must(cmd::StartAgent{thread_.id, AgentKind::Pi{}});
  auto session = running_sessions().at(0);
  take_events();

  must(cmd::CloseSession{session.session_id});

  auto all = sessions();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].status.is<SessionStatus::Stopped>());
  EXPECT_EQ(only_binding(AgentKind::Pi{}).desired_process, DesiredProcessState::Closed);
  auto events = take_events();
  EXPECT_EQ(events_of<morv_core::event::SessionChanged>(events).size(), 1u);
  EXPECT_TRUE(events_of<morv_core::event::ProjectsChanged>(events).empty());

  // A session id without a record: nothing to change, still a success.
  auto before = data();
  must(cmd::CloseSession{morv_core::SessionId::random()});
  EXPECT_EQ(data(), before);
  EXPECT_TRUE(take_events().empty());
}

// The environment switches hold for every agent kind, whatever their value.
class StartSwitches : public StartFlow {
 protected:
  void SetUp() override {
    StartFlow::SetUp();
    env_.unset("MORV_DRY_RUN_PI");
    // Each agent command is a program that exits at once, so whatever
    // started it leaves nothing behind.
    mutate([](morv_store::StoreData& d) {
      d.prefs.pi_bin = d.prefs.codex_bin = d.prefs.claude_bin = "true";
    });
  }
};

TEST_F(StartSwitches, DryRunAndExternalTerminalApplyToEveryAgentKind) {
  // The Terminal application is not here, so an external launch falls back
  // to a detached child; neither leaves a terminal session.
  struct Case {
    const char* variable;
    const char* value;
  } switches[] = {{"MORV_DRY_RUN_PI", ""}, {"MORV_PI_EXTERNAL_TERMINAL", "0"}};
  for (const auto& s : switches) {
    env_.set(s.variable, s.value);
    for (AgentKind agent : {AgentKind(AgentKind::Pi{}), AgentKind(AgentKind::Codex{}),
                            AgentKind(AgentKind::Claude{})}) {
      must(cmd::StartAgentFresh{thread_.id, agent});
      auto running = running_sessions();
      ASSERT_EQ(running.size(), 1u) << s.variable << " " << agent.label();
      EXPECT_EQ(running[0].label, agent.label());
      EXPECT_FALSE(rt().pty()->terminal_snapshot(running[0].session_id).has_value())
          << s.variable << " " << agent.label();
    }
    env_.unset(s.variable);
  }
}

TEST_F(StartSwitches, ASavedConversationThatIsGoneIsStartedAnewOnlyWhenNothingWasSaid) {
  struct Case {
    const char* why;
    AgentKind agent;
    PersistedTurnHint last_turn;
    std::optional<std::string> refusal;
  } cases[] = {
      {"idle Pi: same id, new conversation", AgentKind::Pi{}, PersistedTurnHint::Idle,
       std::nullopt},
      {"idle Claude: same id, new conversation", AgentKind::Claude{}, PersistedTurnHint::Idle,
       std::nullopt},
      {"finished Pi: refused", AgentKind::Pi{}, PersistedTurnHint::Finished,
       "saved Pi conversation is missing; refusing to create a silent replacement"},
      {"Claude that was working: refused", AgentKind::Claude{}, PersistedTurnHint::Interrupted,
       "saved Claude Code conversation is missing; refusing to create a silent replacement"},
  };
  for (const auto& c : cases) {
    // A first launch as a dry run marks the instance started without
    // creating any conversation file.
    env_.set("MORV_DRY_RUN_PI", "");
    must(cmd::StartAgentFresh{thread_.id, c.agent});
    must(cmd::StopAgent{thread_.id});
    env_.unset("MORV_DRY_RUN_PI");
    auto instance = only_binding(c.agent);
    ASSERT_TRUE(rt().store()->lock()->set_instance_turn_hint(instance.id, c.last_turn).has_value());
    take_events();

    auto result = handle(cmd::StartAgent{thread_.id, c.agent});

    auto stored = binding(instance.id);
    EXPECT_TRUE(stored.started_once) << c.why;
    if (c.refusal) {
      ASSERT_FALSE(result.has_value()) << c.why;
      EXPECT_EQ(result.error().message(), *c.refusal) << c.why;
      EXPECT_EQ(stored.last_error, *c.refusal) << c.why;
      EXPECT_TRUE(running_sessions().empty()) << c.why;
    } else {
      ASSERT_TRUE(result.has_value()) << c.why << ": " << result.error().message();
      EXPECT_EQ(stored.provider_ref, instance.provider_ref) << c.why;
      EXPECT_EQ(notices(take_events()),
                std::vector<std::string>{c.agent.label() + " started in thread"})
          << c.why;
      must(cmd::StopAgent{thread_.id});
    }
  }
}

// A spawn that fails leaves no record behind and is written into the
// instance as a launch failure.
TEST_F(StartSwitches, APseudoTerminalThatCannotStartIsALaunchFailure) {
  fs::remove_all(workspace_);

  auto result = handle(cmd::StartAgent{thread_.id, AgentKind::Pi{}});

  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message().starts_with("pty spawn: ")) << result.error().message();
  auto pi = only_binding(AgentKind::Pi{});
  EXPECT_EQ(pi.last_error, result.error().message());
  EXPECT_FALSE(pi.started_once);
  EXPECT_TRUE(sessions().empty());
}

// Codex not installed: the login shell says so and ends with status 127.
// That launch opened no conversation, so it does not count as started: its
// identity watcher takes it back once the UI thread's reaping saw the
// failure, the state file keeps that for the next run, and Codex starts
// again. A Codex that did run keeps the refusal.
TEST_F(StartSwitches, ACodexThatFailedToStartDoesNotBlockTheNextStart) {
  write_executable(root() / "bin" / "no-codex",
                   "#!/bin/sh\necho 'codex: command not found'\nexit 127\n");
  mutate([&](morv_store::StoreData& d) {
    d.prefs.codex_bin = (root() / "bin" / "no-codex").string();
  });
  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  const auto codex = only_binding(AgentKind::Codex{});
  ASSERT_TRUE(eventually([&] {
    rt().reap_sessions();
    return !instance(codex.id).started_once;
  })) << "taken back as never started";
  open_runtime();
  const auto stored = instance(codex.id);
  EXPECT_FALSE(stored.started_once) << "after a restart too";
  EXPECT_EQ(stored.last_started_at, std::nullopt);
  EXPECT_EQ(stored.last_error, "Codex exited with status 127: codex: command not found");
  EXPECT_EQ(stored.provider_ref, ProviderSessionRef(ProviderSessionRef::PendingIdentity{}));

  mutate([](morv_store::StoreData& d) { d.prefs.codex_bin = "true"; });
  must(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  ASSERT_TRUE(eventually([&] {
    rt().reap_sessions();
    return running_sessions().empty();
  }));
  auto again = handle(cmd::StartAgent{thread_.id, AgentKind::Codex{}});
  ASSERT_FALSE(again.has_value()) << "a Codex that ran and ended well counts as started";
  EXPECT_EQ(again.error().message(),
            "Codex session identity is still being reconciled; refusing to start a different "
            "conversation");
}

// The regression the record-before-spawn order guards against: an agent that
// ends at once and is reaped by the UI thread before the start flow is done
// must end `Exited`, never stay `Running` for a process that is gone.
TEST_F(StartSwitches, AnAgentReapedBeforeItsLaunchCompletesIsNeverLeftRunning) {
  write_executable(root() / "bin" / "quick-exit", "#!/bin/sh\nexit 7\n");
  mutate(
      [&](morv_store::StoreData& d) { d.prefs.pi_bin = (root() / "bin" / "quick-exit").string(); });
  // Stand in for the UI thread's reaping in the gap right after the spawn.
  bool reaped_in_gap = false;
  after_spawn_ = [&](const morv_core::SessionId& id) {
    reaped_in_gap = eventually([&] {
      rt().reap_sessions();
      return !rt().pty()->terminal_snapshot(id).has_value();
    });
  };

  auto started = handle(cmd::StartAgent{thread_.id, AgentKind::Pi{}});
  after_spawn_ = nullptr;

  ASSERT_TRUE(started.has_value()) << started.error().message();
  ASSERT_TRUE(reaped_in_gap);
  auto all = sessions();
  ASSERT_EQ(all.size(), 1u);
  ASSERT_NE(all[0].status.exited(), nullptr);
  EXPECT_EQ(all[0].status.exited()->code, 7);
  EXPECT_LE(all[0].started_at, all[0].ended_at);
  EXPECT_EQ(selection().session_id, std::nullopt);
  auto events = take_events();
  auto changed = events_of<morv_core::event::SessionChanged>(events);
  ASSERT_FALSE(changed.empty());
  EXPECT_NE(changed.back().session.status.exited(), nullptr);
  EXPECT_EQ(notices(events), std::vector<std::string>{"Pi started in thread"});
}

// The same with a UI thread that keeps reaping while agents come and go.
TEST_F(StartSwitches, AgentsThatExitAtOnceEndExitedWhileTheUiThreadReaps) {
  write_executable(root() / "bin" / "quick-exit", "#!/bin/sh\nexit 7\n");
  mutate(
      [&](morv_store::StoreData& d) { d.prefs.pi_bin = (root() / "bin" / "quick-exit").string(); });
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    while (!stop) {
      rt().reap_sessions();
      std::this_thread::yield();
    }
  });

  for (int i = 0; i < 3; ++i) {
    auto started = handle(cmd::StartAgentFresh{thread_.id, AgentKind::Pi{}});
    ASSERT_TRUE(started.has_value()) << started.error().message();
    EXPECT_TRUE(eventually([&] { return running_sessions().empty(); })) << "launch " << i;
  }
  stop = true;
  ui.join();

  for (const auto& s : sessions()) {
    ASSERT_NE(s.status.exited(), nullptr);
    EXPECT_EQ(s.status.exited()->code, 7);
  }
}

}  // namespace
}  // namespace morv_runtime::testing
