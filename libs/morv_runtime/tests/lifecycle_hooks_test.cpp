// Instrumenting launches: hook arguments byte for byte, the event-file
// variables, the activity file, the shared Pi extension, and the privacy
// checks of the activity directory.
#include "lifecycle_hooks.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "agent_events_support.hpp"

namespace morv_runtime {
namespace {

using event_files_testing::TempDir;
using event_files_testing::try_read_file;
using event_files_testing::write_file;
using morv_core::AgentKind;

constexpr const char* kExe = "/opt/morv/morv-native";

TEST(LifecycleHookArguments, ClaudeSettingsAreCompactWithSortedKeys) {
  EXPECT_EQ(
      claude_hook_settings(kExe),
      R"({"hooks":{)"
      R"("Stop":[{"hooks":[{"command":"'/opt/morv/morv-native' --agent-event finished",)"
      R"("timeout":2,"type":"command"}]}],)"
      R"("StopFailure":[{"hooks":[{"command":"'/opt/morv/morv-native' --agent-event failed",)"
      R"("timeout":2,"type":"command"}]}],)"
      R"("UserPromptSubmit":[{"hooks":[{"command":"'/opt/morv/morv-native' --agent-event working",)"
      R"("timeout":2,"type":"command"}]}]}})");
}

TEST(LifecycleHookArguments, ClaudeCommandQuotesTheExecutableForTheShell) {
  // 'o'\''neil' in the shell; the backslash then doubles as a JSON escape.
  const std::string settings = claude_hook_settings("/Users/o'neil/Morv \"x\".app/morv");
  EXPECT_NE(
      settings.find(R"("command":"'/Users/o'\\''neil/Morv \"x\".app/morv' --agent-event failed")"),
      std::string::npos)
      << settings;
}

TEST(LifecycleHookArguments, CodexNotifyIsOneJsonArrayArgument) {
  struct Case {
    const char* exe;
    const char* value;
  };
  const Case cases[] = {
      {kExe, R"(notify=["/opt/morv/morv-native","--agent-event","finished"])"},
      {"/a \"b\"\\c/d", R"(notify=["/a \"b\"\\c/d","--agent-event","finished"])"},
      {"/tab\there\x01", R"(notify=["/tab\there\u0001","--agent-event","finished"])"},
      {"/caf\xC3\xA9", "notify=[\"/caf\xC3\xA9\",\"--agent-event\",\"finished\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(codex_notify_value(c.exe), c.value) << c.exe;
}

class InstrumentTest : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(runtime_dir_.path().c_str(), 0700); }

  HookHost host() const {
    return HookHost{env_table({{"XDG_RUNTIME_DIR", runtime_dir_.path().string()}}), kExe};
  }
  std::filesystem::path activity_dir() const { return runtime_dir_ / kAgentActivityDirName; }

  static morv_agent::LaunchSpec launch_for(AgentKind kind) {
    return morv_agent::LaunchSpec{
        "agent", {"--extra"}, "/work", std::move(kind), {{"PWD", "/work"}}};
  }

  TempDir runtime_dir_;
  TempDir store_dir_;
  morv_core::SessionId session_ = morv_core::SessionId::random();
};

TEST_F(InstrumentTest, AppendsEachKindsHookAfterTheLaunchArguments) {
  const auto provider = store_dir_ / "provider-events" / "agent-i-2.json";
  const std::string ext = (activity_dir() / "pi-lifecycle.ts").string();
  struct Case {
    AgentKind kind;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {AgentKind::Pi{}, {"--extra", "--extension", ext}},
      {AgentKind::Codex{}, {"--extra", "--config", codex_notify_value(kExe)}},
      {AgentKind::Claude{}, {"--extra", "--settings", claude_hook_settings(kExe)}},
      {AgentKind::Custom{"my-agent", {"-v"}}, {"--extra"}},
  };
  for (const auto& c : cases) {
    auto launch = launch_for(c.kind);
    ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, provider, host())) << c.kind.key();
    EXPECT_EQ(launch.args, c.args) << c.kind.key();
    const morv_agent::EnvMap env = {
        {"PWD", "/work"},
        {"MORV_AGENT_ACTIVITY_FILE", (activity_dir() / (session_.to_string() + ".state")).string()},
        {"MORV_AGENT_PROVIDER_EVENT_FILE", provider.string()},
        {"MORV_AGENT_TURN_EVENT_FILE",
         (store_dir_ / "provider-events" / "agent-i-2.turn").string()},
    };
    EXPECT_EQ(launch.env, env) << c.kind.key();
  }
  EXPECT_TRUE(std::filesystem::is_directory(store_dir_ / "provider-events"));
  EXPECT_EQ(try_read_file(ext), std::string(pi_lifecycle_extension()));
}

TEST_F(InstrumentTest, ActivityFileStartsIdleAndReplacesEarlierValues) {
  const auto state = activity_dir() / (session_.to_string() + ".state");
  auto launch = launch_for(AgentKind::Custom{"x", {}});
  launch.env["MORV_AGENT_ACTIVITY_FILE"] = "/stale";
  ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, std::nullopt, host()));
  EXPECT_EQ(try_read_file(state), "idle");
  EXPECT_EQ(launch.env.at("MORV_AGENT_ACTIVITY_FILE"), state.string());
  EXPECT_FALSE(launch.env.contains("MORV_AGENT_PROVIDER_EVENT_FILE"));
  EXPECT_FALSE(launch.env.contains("MORV_AGENT_TURN_EVENT_FILE"));

  write_file(state, "working 99");
  ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, std::nullopt, host()));
  EXPECT_EQ(try_read_file(state), "idle");
}

TEST_F(InstrumentTest, PiExtensionIsRewrittenOnlyWhenItsBytesDiffer) {
  const auto ext = activity_dir() / "pi-lifecycle.ts";
  auto launch = launch_for(AgentKind::Pi{});
  ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, std::nullopt, host()));
  event_files_testing::set_mtime(ext, 1000);
  ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, std::nullopt, host()));
  EXPECT_EQ(event_files_testing::mtime_of(ext).tv_sec, 1000) << "identical content is left alone";

  const std::string changed[] = {"// an older extension\n", "\xFF\xFE not text"};
  for (const auto& bytes : changed) {
    write_file(ext, bytes);
    ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, std::nullopt, host()));
    EXPECT_EQ(try_read_file(ext), std::string(pi_lifecycle_extension()));
  }
}

// An agent may leave anything at the shared extension's path: it is replaced
// by our own file, never written through, and never hangs or floods the read.
TEST_F(InstrumentTest, WhateverAnAgentLeftAtTheExtensionPathIsReplaced) {
  ASSERT_TRUE(std::filesystem::create_directory(activity_dir()));
  ::chmod(activity_dir().c_str(), 0700);
  const auto ext = activity_dir() / "pi-lifecycle.ts";
  const auto victim = store_dir_ / "victim.ts";
  struct Case {
    const char* why;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a link to a file with the same bytes",
       [&] {
         write_file(victim, std::string(pi_lifecycle_extension()));
         event_files_testing::set_mtime(victim, 1000);
         std::filesystem::create_symlink(victim, ext);
       }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(ext.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", ext); }},
      {"the extension followed by more",
       [&] { write_file(ext, std::string(pi_lifecycle_extension()) + "// more\n"); }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(ext);
    c.plant();
    auto launch = launch_for(AgentKind::Pi{});
    const auto result = instrument_agent_lifecycle(launch, session_, std::nullopt, host());
    ASSERT_TRUE(result) << c.why << ": " << result.error().message();
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ext))) << c.why;
    EXPECT_EQ(try_read_file(ext), std::string(pi_lifecycle_extension())) << c.why;
  }
  EXPECT_EQ(event_files_testing::mtime_of(victim).tv_sec, 1000) << "the link's target is untouched";
}

TEST_F(InstrumentTest, FailuresCarryTheStepsContext) {
  {
    // A directory where the activity file should be.
    auto launch = launch_for(AgentKind::Pi{});
    ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, std::nullopt, host()));
    const auto other = morv_core::SessionId::random();
    std::filesystem::create_directory(activity_dir() / (other.to_string() + ".state"));
    const auto result = instrument_agent_lifecycle(launch, other, std::nullopt, host());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "initialize agent activity state");
  }
  {
    // The provider event directory's place is taken by a file.
    write_file(store_dir_ / "provider-events", "x");
    auto launch = launch_for(AgentKind::Codex{});
    const auto result = instrument_agent_lifecycle(
        launch, session_, store_dir_ / "provider-events" / "agent-i-1.json", host());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "create provider event directory");
    EXPECT_TRUE(launch.env.contains("MORV_AGENT_ACTIVITY_FILE")) << "earlier steps stay done";
    EXPECT_EQ(launch.args, std::vector<std::string>{"--extra"});
  }
}

TEST_F(InstrumentTest, HooksCallBackTheRunningExecutableByDefault) {
  HookHost running = host();
  running.executable.reset();
  auto launch = launch_for(AgentKind::Codex{});
  ASSERT_TRUE(instrument_agent_lifecycle(launch, session_, std::nullopt, running));
  const auto self = std::filesystem::canonical("/proc/self/exe").string();
  EXPECT_EQ(launch.args.back(), codex_notify_value(self));
}

// The activity directory must not be one that another user could have made
// or can change: they could plant the Pi extension or a link.
TEST(AgentActivityDirectory, UsesAPrivateParent) {
  TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  const auto from_runtime = agent_activity_directory(
      env_table({{"XDG_RUNTIME_DIR", runtime.path().string()}, {"TMPDIR", "/nonexistent"}}));
  ASSERT_TRUE(from_runtime) << from_runtime.error().message();
  EXPECT_EQ(*from_runtime, runtime / "morv-agent-activity-v1");

  TempDir temp;
  const auto private_dir = temp / fmt::format("morv-{}", ::geteuid());
  const morv_core::EnvLookup fallbacks[] = {
      env_table({{"TMPDIR", temp.path().string()}}),
      env_table({{"TMPDIR", temp.path().string()}, {"XDG_RUNTIME_DIR", "relative/dir"}}),
  };
  for (const auto& env : fallbacks) {
    const auto dir = agent_activity_directory(env);
    ASSERT_TRUE(dir) << dir.error().message();
    EXPECT_EQ(*dir, private_dir / "morv-agent-activity-v1");
    struct stat info {};
    ASSERT_EQ(::lstat(private_dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST(AgentActivityDirectory, RefusesDirectoriesOthersControl) {
  TempDir temp;
  ::chmod(temp.path().c_str(), 0700);
  const auto private_dir = temp / fmt::format("morv-{}", ::geteuid());
  const auto real = temp / "real";
  struct Case {
    const char* why;
    std::function<void()> plant;
    std::string reason;
  };
  const Case cases[] = {
      {"a link in place of the per-user directory",
       [&] {
         std::filesystem::create_directory(real);
         ::chmod(real.c_str(), 0700);
         std::filesystem::create_directory_symlink(real, private_dir);
       },
       "is not a directory"},
      {"a per-user directory that others may write",
       [&] {
         std::filesystem::create_directory(private_dir);
         ::chmod(private_dir.c_str(), 0777);
       },
       "is writable by other users"},
      {"a group-writable activity directory",
       [&] {
         std::filesystem::create_directories(private_dir / "morv-agent-activity-v1");
         ::chmod(private_dir.c_str(), 0700);
         ::chmod((private_dir / "morv-agent-activity-v1").c_str(), 0770);
       },
       "is writable by other users"},
      {"a link in place of the activity directory",
       [&] {
         std::filesystem::create_directory(private_dir);
         ::chmod(private_dir.c_str(), 0700);
         std::filesystem::create_directory(real);
         ::chmod(real.c_str(), 0700);
         std::filesystem::create_directory_symlink(real, private_dir / "morv-agent-activity-v1");
       },
       "is not a directory"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(private_dir);
    std::filesystem::remove_all(real);
    c.plant();
    const auto dir = agent_activity_directory(env_table({{"TMPDIR", temp.path().string()}}));
    ASSERT_FALSE(dir) << c.why;
    EXPECT_TRUE(dir.error().message().starts_with("create agent activity directory: ")) << c.why;
    EXPECT_NE(dir.error().message().find(c.reason), std::string::npos)
        << c.why << ": " << dir.error().message();
  }
}

// Some set-ups point XDG_RUNTIME_DIR at /tmp or a shared directory: agents
// still start, from the private directory in the temporary directory, and
// when that is refused too the message says why.
TEST(AgentActivityDirectory, ARuntimeDirectoryThatIsNotPrivateFallsBackToTheTemporaryOne) {
  TempDir temp;
  TempDir shared;
  ::chmod(shared.path().c_str(), 0770);
  const auto private_dir = temp / fmt::format("morv-{}", ::geteuid());
  std::vector<std::string> runtimes = {shared.path().string()};  // group-writable
  if (::geteuid() != 0) runtimes.push_back("/");                 // another user's
  for (const auto& runtime : runtimes) {
    const auto dir = agent_activity_directory(
        env_table({{"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", temp.path().string()}}));
    ASSERT_TRUE(dir) << runtime << ": " << dir.error().message();
    EXPECT_EQ(*dir, private_dir / "morv-agent-activity-v1") << runtime;
  }

  ::chmod(private_dir.c_str(), 0777);
  const auto refused = agent_activity_directory(
      env_table({{"XDG_RUNTIME_DIR", shared.path().string()}, {"TMPDIR", temp.path().string()}}));
  ::chmod(private_dir.c_str(), 0700);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            fmt::format("create agent activity directory: {} is writable by other users "
                        "(and XDG_RUNTIME_DIR was refused: {} is writable by other users)",
                        private_dir.native(), shared.path().native()));
}

}  // namespace
}  // namespace morv_runtime
