// Session arguments and refusals for every (kind, stored reference, resume)
// combination that matters.
#include "morv_agent/launch_session.hpp"

#include <gtest/gtest.h>

namespace morv_agent {
namespace {

using morv_core::AgentKind;
using morv_core::AppPrefs;
using morv_core::Uuid;
using Ref = morv_core::ProviderSessionRef;
using Args = std::vector<std::string>;

const Uuid kId = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const std::string kIdText = "67e55044-10b1-426f-9247-bb680e5fe0c8";

struct Case {
  const char* why;
  AgentKind kind;
  Ref stored;
  bool resume;
  Args args;          // expected arguments after the extra arguments "A", "B"
  std::string error;  // or the expected refusal
};

AppPrefs prefs_with_extra_args() {
  AppPrefs prefs;
  prefs.pi_extra_args = {"A", "B"};
  prefs.codex_extra_args = {"A", "B"};
  prefs.claude_extra_args = {"A", "B"};
  return prefs;
}

TEST(LaunchAgentSession, ArgumentsAndRefusalsTable) {
  const AgentKind custom = AgentKind::Custom{"mytool", {"A", "B"}};
  const std::vector<Case> cases = {
      {"pi new conversation",
       AgentKind::Pi{},
       Ref::Pi{kId},
       false,
       {"A", "B", "--session-id", kIdText},
       ""},
      {"pi resume uses the same arguments",
       AgentKind::Pi{},
       Ref::Pi{kId},
       true,
       {"A", "B", "--session-id", kIdText},
       ""},
      {"claude new",
       AgentKind::Claude{},
       Ref::Claude{kId},
       false,
       {"A", "B", "--session-id", kIdText},
       ""},
      {"claude resume",
       AgentKind::Claude{},
       Ref::Claude{kId},
       true,
       {"A", "B", "--resume", kIdText},
       ""},
      {"fresh codex adds nothing",
       AgentKind::Codex{},
       Ref::PendingIdentity{},
       false,
       {"A", "B"},
       ""},
      {"codex resume comes after the extra arguments",
       AgentKind::Codex{},
       Ref::Codex{"thr-1"},
       true,
       {"A", "B", "resume", "--cd", "/w/feat", "thr-1"},
       ""},
      {"codex pending resume",
       AgentKind::Codex{},
       Ref::PendingIdentity{},
       true,
       {},
       "Codex session identity has not been captured yet"},
      {"codex known id without resume",
       AgentKind::Codex{},
       Ref::Codex{"thr-1"},
       false,
       {},
       "stored provider session does not match Codex"},
      {"custom without resume gets its own arguments",
       custom,
       Ref::Unsupported{},
       false,
       {"A", "B"},
       ""},
      {"custom resume",
       custom,
       Ref::Unsupported{},
       true,
       {},
       "custom coding agent has no exact-resume adapter"},
      {"claude holding a pi reference",
       AgentKind::Claude{},
       Ref::Pi{kId},
       false,
       {},
       "stored provider session does not match Claude Code"},
      {"claude holding a pi reference, resuming",
       AgentKind::Claude{},
       Ref::Pi{kId},
       true,
       {},
       "stored provider session does not match Claude Code"},
      {"built-in agent with unsupported",
       AgentKind::Pi{},
       Ref::Unsupported{},
       false,
       {},
       "stored provider session does not match Pi"},
      {"custom with a concrete reference",
       custom,
       Ref::Claude{kId},
       true,
       {},
       "stored provider session does not match mytool"},
      {"pending is accepted only for codex",
       AgentKind::Pi{},
       Ref::PendingIdentity{},
       false,
       {},
       "stored provider session does not match Pi"},
      {"pending and resume for pi",
       AgentKind::Pi{},
       Ref::PendingIdentity{},
       true,
       {},
       "Pi session identity has not been captured yet"},
      {"pending and resume for a custom command",
       custom,
       Ref::PendingIdentity{},
       true,
       {},
       "mytool session identity has not been captured yet"},
  };
  const LaunchContext ctx{"/w/feat", "/w/main", "feat", std::nullopt};
  for (const Case& c : cases) {
    auto launch = launch_agent_session(prefs_with_extra_args(), c.kind, ctx, c.stored, c.resume);
    if (c.error.empty()) {
      ASSERT_TRUE(launch.has_value()) << c.why << ": " << launch.error().text;
      EXPECT_EQ(launch->args, c.args) << c.why;
      EXPECT_EQ(launch->kind, c.kind) << c.why;
      EXPECT_EQ(launch->env.at("MORV_BRANCH"), "feat") << c.why;
    } else {
      ASSERT_FALSE(launch.has_value()) << c.why;
      EXPECT_EQ(launch.error().message(), c.error) << c.why;
    }
  }
}

TEST(LaunchAgentSession, CodexResumeRendersInvalidUtf8WorktreeButKeepsCwdBytes) {
  const std::string raw =
      "/w/\xfe"
      "x";
  const LaunchContext ctx{raw, "/w", std::nullopt, std::nullopt};
  auto launch = launch_agent_session(AppPrefs{}, AgentKind::Codex{}, ctx, Ref::Codex{"t"}, true);
  ASSERT_TRUE(launch.has_value());
  EXPECT_EQ(launch->args, (Args{"resume", "--cd", "/w/\xEF\xBF\xBDx", "t"}));
  EXPECT_EQ(launch->cwd.native(), raw);
}

}  // namespace
}  // namespace morv_agent
