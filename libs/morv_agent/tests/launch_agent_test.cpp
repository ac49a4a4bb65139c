// The base launch description: environment, proxies, program and arguments.
#include "morv_agent/launch_agent.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace morv_agent {
namespace {

using morv_core::AgentKind;
using morv_core::AppPrefs;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

LaunchContext context_at(std::string worktree) {
  return LaunchContext{worktree, "/src/app", std::nullopt, std::nullopt};
}

TEST(LaunchAgentEnv, HoldsExactlyThePathVariablesWithoutBranchQuickBaseOrProxies) {
  LaunchSpec launch = launch_agent(AppPrefs{}, AgentKind::Pi{}, context_at("/src/wt/feat"));
  EXPECT_THAT(launch.env, UnorderedElementsAre(Pair("MORV_WORKTREE", "/src/wt/feat"),
                                               Pair("MORV_MAIN_REPO", "/src/app"),
                                               Pair("PWD", "/src/wt/feat")));
}

TEST(LaunchAgentEnv, AddsBranchAndQuickBaseWhenKnown) {
  LaunchContext ctx{"/w", "/m", "feat/a", "origin/main"};
  LaunchSpec launch = launch_agent(AppPrefs{}, AgentKind::Codex{}, ctx);
  EXPECT_EQ(launch.env.at("MORV_BRANCH"), "feat/a");
  EXPECT_EQ(launch.env.at("MORV_QUICK_BASE"), "origin/main");
  EXPECT_EQ(launch.env.size(), 5u);
}

TEST(LaunchAgentEnv, InvalidUtf8PathKeepsBytesInCwdButNotInText) {
  const std::string raw =
      "/tmp/a\xff"
      "b";
  LaunchSpec launch = launch_agent(AppPrefs{}, AgentKind::Pi{}, LaunchContext{raw, raw, {}, {}});
  EXPECT_EQ(launch.cwd.native(), raw);
  EXPECT_EQ(launch.env.at("MORV_WORKTREE"),
            "/tmp/a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(launch.env.at("PWD"),
            "/tmp/a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(launch.env.at("MORV_MAIN_REPO"),
            "/tmp/a\xEF\xBF\xBD"
            "b");
}

struct ProxyCase {
  const char* why;
  std::string http, all, no;
  std::vector<std::pair<std::string, std::string>> expected;  // beyond the path variables
};

TEST(LaunchAgentEnv, ProxyPreferencesTable) {
  const std::vector<ProxyCase> cases = {
      {"blank values set nothing", " \t ", "\t", "   ", {}},
      {"http proxy serves http and https, trimmed",
       " http://p:3128 ",
       "",
       "",
       {{"HTTP_PROXY", "http://p:3128"},
        {"http_proxy", "http://p:3128"},
        {"HTTPS_PROXY", "http://p:3128"},
        {"https_proxy", "http://p:3128"}}},
      {"no-break and ideographic spaces are trimmed",
       "",
       "\u00a0socks5://s\u3000",
       "\u3000localhost,.corp\u00a0",
       {{"ALL_PROXY", "socks5://s"},
        {"all_proxy", "socks5://s"},
        {"NO_PROXY", "localhost,.corp"},
        {"no_proxy", "localhost,.corp"}}},
  };
  for (const ProxyCase& c : cases) {
    AppPrefs prefs;
    prefs.http_proxy = c.http;
    prefs.all_proxy = c.all;
    prefs.no_proxy = c.no;
    LaunchSpec launch = launch_agent(prefs, AgentKind::Pi{}, context_at("/w"));
    EnvMap expected{{"MORV_WORKTREE", "/w"}, {"MORV_MAIN_REPO", "/src/app"}, {"PWD", "/w"}};
    for (const auto& [k, v] : c.expected) expected.insert_or_assign(k, v);
    EXPECT_EQ(launch.env, expected) << c.why;
  }
}

TEST(InsertProxyPair, ReplacesEarlierValuesUnderEitherName) {
  EnvMap env{{"HTTP_PROXY", "old"}, {"http_proxy", "older"}};
  insert_proxy_pair(env, "HTTP_PROXY", "http_proxy", "\tnew ");
  EXPECT_THAT(env, UnorderedElementsAre(Pair("HTTP_PROXY", "new"), Pair("http_proxy", "new")));
  insert_proxy_pair(env, "HTTP_PROXY", "http_proxy", "  ");
  EXPECT_EQ(env.at("HTTP_PROXY"), "new") << "a blank value leaves existing entries alone";
}

TEST(LaunchAgentProgram, ProgramAndArgumentsByKind) {
  AppPrefs prefs;
  prefs.pi_bin = "/opt/pi";
  prefs.pi_extra_args = {"--model", "x"};
  prefs.codex_extra_args = {"--full-auto"};
  prefs.claude_bin = "claude-dev";
  struct Case {
    AgentKind kind;
    std::string program;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {AgentKind::Pi{}, "/opt/pi", {"--model", "x"}},
      {AgentKind::Codex{}, "codex", {"--full-auto"}},
      {AgentKind::Claude{}, "claude-dev", {}},
      {AgentKind::Custom{"aider", {"--yes", "a b"}}, "aider", {"--yes", "a b"}},
  };
  for (const Case& c : cases) {
    LaunchSpec launch = launch_agent(prefs, c.kind, context_at("/w"));
    EXPECT_EQ(launch.program, c.program) << c.kind.label();
    EXPECT_EQ(launch.args, c.args) << c.kind.label();
    EXPECT_EQ(launch.kind, c.kind);
    EXPECT_EQ(launch.cwd, std::filesystem::path("/w"));
  }
}

TEST(LaunchAgentProgram, DefaultPreferencesRunPlainPi) {
  LaunchSpec launch = launch_agent(AppPrefs{}, AgentKind::Pi{}, context_at("/w"));
  EXPECT_EQ(launch.program, "pi");
  EXPECT_THAT(launch.args, IsEmpty());
}

}  // namespace
}  // namespace morv_agent
