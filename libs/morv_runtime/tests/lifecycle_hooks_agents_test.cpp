// The stand-in agents driven by what instrumentation gives them: each one
// calls its hooks the way the real agent does, and the reports must land in
// the files the runtime reads back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "agent_events.hpp"
#include "agent_events_support.hpp"
#include "codex_sessions.hpp"
#include "lifecycle_hooks.hpp"
#include "morv_core/paths.hpp"
#include "morv_pty/pty_manager.hpp"
#include "morv_testing/eventually.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/snapshot_text.hpp"

namespace morv_runtime {
namespace {

using event_files_testing::TempDir;
using morv_core::AgentKind;
using morv_testing::read_file;

class StandInAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(runtime_dir_.path().c_str(), 0700);
    std::filesystem::create_directory(work_ / "repo");
  }

  // Instruments a launch of `program` for `kind` and runs it to its end.
  int run(const char* program, AgentKind kind, std::map<std::string, std::string> extra = {}) {
    return run_calling(MORV_AGENT_EVENT_TEST_BIN, program, std::move(kind), std::move(extra));
  }

  int run_calling(const std::filesystem::path& executable, const char* program, AgentKind kind,
                  std::map<std::string, std::string> extra = {}) {
    morv_agent::LaunchSpec launch{
        std::string(MORV_TEST_AGENTS_DIR) + "/" + program, {}, work_ / "repo", std::move(kind), {}};
    const HookHost host{env_table({{"XDG_RUNTIME_DIR", runtime_dir_.path().string()}}), executable};
    auto done = instrument_agent_lifecycle(launch, session_, provider_, host);
    EXPECT_TRUE(done) << (done ? "" : done.error().message());
    std::map<std::string, std::string> env(launch.env.begin(), launch.env.end());
    env["PATH"] = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    env["CODEX_HOME"] = (work_ / "codex").string();
    env.merge(extra);
    activity_ = launch.env.at("MORV_AGENT_ACTIVITY_FILE");
    std::vector<std::string> args = {launch.program};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    return event_files_testing::run_program(launch.program, args, env, launch.cwd);
  }

  std::optional<std::string_view> turn_word() {
    turn_text_ = read_file(work_ / "provider-events" / "agent-i-1.turn");
    return state_record_word(turn_text_);
  }

  TempDir runtime_dir_;
  TempDir work_;
  morv_core::SessionId session_ = morv_core::SessionId::random();
  std::filesystem::path provider_ = work_ / "provider-events" / "agent-i-1.json";
  std::filesystem::path activity_;
  std::string turn_text_;
};

TEST_F(StandInAgentTest, PiReportsThroughItsExtension) {
  ASSERT_EQ(run("pi", AgentKind::Pi{}), 0);
  EXPECT_TRUE(read_file(activity_).starts_with("finished ")) << "the extension adds the time";
  EXPECT_EQ(turn_word(), "finished");
  EXPECT_TRUE(turn_text_.starts_with("finished ")) << turn_text_;
}

TEST_F(StandInAgentTest, ClaudeReportsThroughItsHookSettings) {
  ASSERT_EQ(run("claude", AgentKind::Claude{}), 0);
  EXPECT_EQ(turn_word(), "finished");
  EXPECT_TRUE(turn_text_.starts_with("finished ")) << "the side mode adds the time";
  EXPECT_EQ(state_record_word(read_file(activity_)), "finished");
  EXPECT_FALSE(std::filesystem::exists(provider_)) << "Claude Code's hooks carry no id";

  ASSERT_EQ(run("claude", AgentKind::Claude{}, {{"MORV_TEST_CLAUDE_FAIL", "1"}}), 0);
  EXPECT_EQ(turn_word(), "failed");
}

TEST_F(StandInAgentTest, CodexReportsItsConversationThroughNotify) {
  ASSERT_EQ(run("codex", AgentKind::Codex{}), 0);
  EXPECT_EQ(turn_word(), "finished");
  const auto sessions = codex_sessions_since(work_ / "codex", std::nullopt);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(morv_core::paths_equal(sessions[0].cwd, work_ / "repo"));
  EXPECT_EQ(parse_provider_event_record(read_file(provider_)), sessions[0].id);
}

// The executable's path passes through JSON and, for Claude Code, the shell.
TEST_F(StandInAgentTest, AnAwkwardExecutablePathStillCallsBack) {
  const auto dir = work_ / "Morv's \"test\" app";
  std::filesystem::create_directory(dir);
  std::filesystem::create_symlink(MORV_AGENT_EVENT_TEST_BIN, dir / "morv native");
  ASSERT_EQ(run_calling(dir / "morv native", "claude", AgentKind::Claude{}), 0);
  EXPECT_EQ(turn_word(), "finished");
  std::filesystem::remove(work_ / "provider-events" / "agent-i-1.turn");
  ASSERT_EQ(run_calling(dir / "morv native", "codex", AgentKind::Codex{}), 0);
  EXPECT_EQ(turn_word(), "finished");
  EXPECT_TRUE(std::filesystem::exists(provider_));
}

// The typed line marks the turn Working at once; a turn the agent ends
// within a millisecond must still end Finished, and the next one too. The
// watcher acts only on changed content and may well miss the records in
// between, so each turn's last record must differ from the turn before.
// The agent is held stopped while the line is typed: it cannot end the turn
// before the check that the line marked it, however slowly this test runs.
TEST(PiExtension, TurnsOverWithinMillisecondsStillEndFinished) {
  const char* path = std::getenv("PATH");
  std::optional<std::filesystem::path> node;
  for (std::string_view dirs = path != nullptr ? path : ""; !dirs.empty();) {
    const auto colon = dirs.find(':');
    const auto candidate = std::filesystem::path(dirs.substr(0, colon)) / "node";
    if (::access(candidate.c_str(), X_OK) == 0) node = candidate;
    if (node || colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  if (!node) GTEST_SKIP() << "node is not installed";

  TempDir runtime_dir;
  ::chmod(runtime_dir.path().c_str(), 0700);
  morv_agent::LaunchSpec launch{node->string(),
                                {std::string(MORV_TEST_AGENTS_DIR) + "/pi_extension_host.mjs"},
                                runtime_dir.path(),
                                AgentKind::Pi{},
                                {}};
  const auto session = morv_core::SessionId::random();
  ASSERT_TRUE(instrument_agent_lifecycle(
      launch, session, std::nullopt,
      HookHost{env_table({{"XDG_RUNTIME_DIR", runtime_dir.path().string()}}), std::nullopt}));

  morv_pty::PtyManager pty;
  ASSERT_TRUE(
      pty.spawn(session, launch.program, launch.args, launch.cwd.string(), launch.env, 80, 24));
  pid_t agent = 0;
  const auto shows_ready = [&] {
    const auto snap = pty.terminal_snapshot(session);
    if (!snap) return false;
    const std::string text = morv_testing::snapshot_text(*snap);
    const auto at = text.find("pid ");
    if (at == std::string::npos) return false;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data() + at + 4, end, agent);
    return parsed.ec == std::errc() && std::string_view(parsed.ptr, end).starts_with(" ready");
  };
  const auto turn_is = [&](morv_pty::TurnActivity want) {
    return morv_testing::eventually([&] { return pty.turn_activity(session) == want; });
  };
  ASSERT_TRUE(turn_is(morv_pty::TurnActivity::Idle));
  ASSERT_TRUE(morv_testing::eventually(shows_ready));
  const auto activity = launch.env.at("MORV_AGENT_ACTIVITY_FILE");
  std::set<std::string> last_records;
  for (int turn = 1; turn <= 3; ++turn) {
    ASSERT_EQ(::kill(agent, SIGSTOP), 0);
    ASSERT_TRUE(pty.write(session, "go\r"));
    EXPECT_EQ(pty.turn_activity(session), morv_pty::TurnActivity::Working) << "turn " << turn;
    ASSERT_EQ(::kill(agent, SIGCONT), 0);
    EXPECT_TRUE(turn_is(morv_pty::TurnActivity::Finished)) << "turn " << turn;
    const auto record = read_file(activity);
    EXPECT_EQ(state_record_word(record), "finished") << record;
    EXPECT_TRUE(last_records.insert(record).second) << "turn " << turn << " repeats " << record;
  }
  ASSERT_TRUE(pty.kill(session));
}

}  // namespace
}  // namespace morv_runtime
