// The "--agent-event" side mode, run as the hooks run it: a separate process
// (the test stand-in for the desktop executable) with an exact argument list
// and environment.
#include "morv_runtime/agent_event_mode.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agent_events.hpp"
#include "agent_events_support.hpp"
#include "environment.hpp"

namespace morv_runtime {
namespace {

using event_files_testing::run_program;
using event_files_testing::TempDir;
using event_files_testing::try_read_file;

constexpr const char* kExe = MORV_AGENT_EVENT_TEST_BIN;
constexpr int kNotSideMode = 3;  // what the stand-in returns after a false

enum Vars : unsigned { kActivity = 1, kTurn = 2, kProvider = 4, kAll = 7 };

struct Case {
  const char* why;
  std::vector<std::string> args;  // after the program path
  unsigned vars;
  int status;
  std::optional<std::string> activity;  // expected state word
  std::optional<std::string> turn;
  std::optional<std::string> provider;  // expected exact bytes
};

// Checks "<word> <nanoseconds>" as the side mode writes it.
void expect_state(const std::filesystem::path& path, const std::optional<std::string>& word,
                  const char* why) {
  const auto text = try_read_file(path);
  if (!word) {
    EXPECT_FALSE(text) << why << ": " << path << " holds " << text.value_or("");
    return;
  }
  ASSERT_TRUE(text) << why << ": " << path << " missing";
  EXPECT_TRUE(text->starts_with(*word + " ")) << why << ": " << *text;
  EXPECT_EQ(state_record_word(*text), std::optional<std::string_view>(*word)) << why;
}

TEST(AgentEventMode, RecordsWhatTheHooksReport) {
  const std::string finished_with_id = R"({"type":"agent-turn-complete","thread-id":"t-1"})";
  const std::vector<Case> cases = {
      {"flag only writes nothing", {}, kAll, 0, {}, {}, {}},
      {"idle", {"idle"}, kAll, 0, "idle", "idle", {}},
      {"working", {"working"}, kAll, 0, "working", "working", {}},
      {"finished", {"finished"}, kAll, 0, "finished", "finished", {}},
      {"failed", {"failed"}, kAll, 0, "failed", "failed", {}},
      {"letter case differs: no state", {"Working"}, kAll, 0, {}, {}, {}},
      {"activity unset: turn only", {"finished"}, kTurn | kProvider, 0, {}, "finished", {}},
      {"turn unset: activity only", {"working"}, kActivity, 0, "working", {}, {}},
      {"Codex notify with its conversation id",
       {"finished", finished_with_id},
       kAll,
       0,
       "finished",
       "finished",
       R"({"thread_id":"t-1"})"},
      {"underscore key is the fallback",
       {"finished", R"({"thread_id":"t-u"})"},
       kAll,
       0,
       "finished",
       "finished",
       R"({"thread_id":"t-u"})"},
      {"hyphenated number spoils its argument; a later one supplies the id",
       {"finished", R"({"thread-id":7,"thread_id":"no"})", R"({"thread_id":"t-2"})"},
       kAll,
       0,
       "finished",
       "finished",
       R"({"thread_id":"t-2"})"},
      {"first of two ids wins",
       {"finished", R"({"thread-id":"first"})", R"({"thread-id":"second"})"},
       kAll,
       0,
       "finished",
       "finished",
       R"({"thread_id":"first"})"},
      {"non-objects and bad UTF-8 are skipped",
       {"finished", R"("t-x")", R"(["t-y"])", "{\"thread-id\":\"\xFF\"}", R"({"thread-id":"ok"})"},
       kAll,
       0,
       "finished",
       "finished",
       R"({"thread_id":"ok"})"},
      {"empty id is an id",
       {"finished", R"({"thread-id":""})"},
       kAll,
       0,
       "finished",
       "finished",
       R"({"thread_id":""})"},
      {"valid word with invalid JSON still records the state",
       {"working", "{not json"},
       kAll,
       0,
       "working",
       "working",
       {}},
      {"invalid word with valid JSON still records the id",
       {"done", R"({"thread-id":"t-3"})"},
       kAll,
       0,
       {},
       {},
       R"({"thread_id":"t-3"})"},
      {"the state position is not searched for an id",
       {R"({"thread-id":"t-4"})"},
       kAll,
       0,
       {},
       {},
       {}},
      {"provider variable unset: no id written",
       {"finished", finished_with_id},
       kActivity | kTurn,
       0,
       "finished",
       "finished",
       {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto activity = dir / "activity" / "s.state";
    const auto turn = dir / "provider-events" / "agent-i-1.turn";
    const auto provider = dir / "provider-events" / "agent-i-1.json";
    std::map<std::string, std::string> env;
    if (c.vars & kActivity) env["MORV_AGENT_ACTIVITY_FILE"] = activity.string();
    if (c.vars & kTurn) env["MORV_AGENT_TURN_EVENT_FILE"] = turn.string();
    if (c.vars & kProvider) env["MORV_AGENT_PROVIDER_EVENT_FILE"] = provider.string();
    std::vector<std::string> args = {kExe, "--agent-event"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    EXPECT_EQ(run_program(kExe, args, env), c.status) << c.why;
    expect_state(activity, c.activity, c.why);
    expect_state(turn, c.turn, c.why);
    EXPECT_EQ(try_read_file(provider), c.provider) << c.why;
  }
}

TEST(AgentEventMode, OnlyTheFirstArgumentSelectsIt) {
  TempDir dir;
  const auto activity = dir / "s.state";
  const std::map<std::string, std::string> env = {{"MORV_AGENT_ACTIVITY_FILE", activity.string()}};
  EXPECT_EQ(run_program(kExe, {kExe}, env), kNotSideMode);
  EXPECT_EQ(run_program(kExe, {kExe, "finished", "--agent-event"}, env), kNotSideMode);
  EXPECT_EQ(run_program(kExe, {kExe, "--agent-event=finished"}, env), kNotSideMode);
  EXPECT_FALSE(std::filesystem::exists(activity));
}

TEST(AgentEventMode, ExitsZeroWhenNothingCanBeWritten) {
  TempDir dir;
  event_files_testing::write_file(dir / "file", "x");
  const std::map<std::string, std::string> env = {
      {"MORV_AGENT_ACTIVITY_FILE", (dir / "file" / "a.state").string()},
      {"MORV_AGENT_TURN_EVENT_FILE", ""},
      {"MORV_AGENT_PROVIDER_EVENT_FILE", (dir / "file" / "p.json").string()}};
  EXPECT_EQ(run_program(kExe, {kExe, "--agent-event", "working", R"({"thread-id":"t"})"}, env), 0);
}

// A hook's write must neither block on a FIFO an agent left at one of the
// paths nor go through a link; it is skipped, and the process still exits 0.
TEST(AgentEventMode, NeitherAFifoNorALinkIsWrittenThrough) {
  TempDir dir;
  const auto victim = dir / "victim";
  event_files_testing::write_file(victim, "precious");
  const auto activity = dir / "a.state";
  const auto turn = dir / "a.turn";
  const auto provider = dir / "p.json";
  ASSERT_EQ(::mkfifo(activity.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", turn);
  std::filesystem::create_symlink(victim, provider);
  const std::map<std::string, std::string> env = {
      {"MORV_AGENT_ACTIVITY_FILE", activity.string()},
      {"MORV_AGENT_TURN_EVENT_FILE", turn.string()},
      {"MORV_AGENT_PROVIDER_EVENT_FILE", provider.string()}};
  EXPECT_EQ(run_program(kExe, {kExe, "--agent-event", "finished", R"({"thread-id":"t"})"}, env), 0);
  EXPECT_EQ(std::filesystem::symlink_status(activity).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(try_read_file(victim), "precious");
}

TEST(AgentEventMode, InProcessReturnsWhetherItRan) {
  TempDir dir;
  const auto activity = dir / "s.state";
  const morv_core::EnvLookup env = env_table({{"MORV_AGENT_ACTIVITY_FILE", activity.string()}});
  const std::vector<std::string> other = {"morv-native", "/some/project"};
  EXPECT_FALSE(handle_agent_event_mode(other, env));
  const std::vector<std::string> side = {"morv-native", "--agent-event", "failed"};
  EXPECT_TRUE(handle_agent_event_mode(side, env));
  expect_state(activity, "failed", "in process");
}

}  // namespace
}  // namespace morv_runtime
