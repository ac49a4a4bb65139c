#include "morv_core/model.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "morv_testing/scoped_env.hpp"

namespace morv_core {

using morv_testing::ScopedEnv;
namespace {

using Custom = AgentKind::Custom;

TEST(AgentKind, KeysAndLabels) {
  struct Case {
    AgentKind kind;
    std::string key;
    std::string label;
  } cases[] = {
      {AgentKind::Pi{}, "pi", "Pi"},
      {AgentKind::Codex{}, "codex", "Codex"},
      {AgentKind::Claude{}, "claude", "Claude Code"},
      {Custom{"C", {"A1", "A2"}},
       std::string("custom:C\x1f"
                   "A1\x1e"
                   "A2"),
       "C"},
      // No arguments: the key ends with the command separator.
      {Custom{"C", {}}, std::string("custom:C\x1f"), "C"},
      {Custom{"", {}}, std::string("custom:\x1f"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.kind.key(), c.key);
    EXPECT_EQ(c.kind.label(), c.label);
  }
}

TEST(AgentKind, ArgumentSplitChangesKeyAndEquality) {
  const AgentKind one = Custom{"run", {"a b"}};
  const AgentKind two = Custom{"run", {"a", "b"}};
  EXPECT_NE(one.key(), two.key());
  EXPECT_NE(one, two);
  EXPECT_NE(AgentKind(Custom{"run", {"a", "b"}}), AgentKind(Custom{"run", {"b", "a"}}));
  EXPECT_EQ(two, AgentKind(Custom{"run", {"a", "b"}}));
  EXPECT_NE(AgentKind(AgentKind::Pi{}), AgentKind(AgentKind::Codex{}));
}

TEST(ThreadAgentBinding, MakeByKind) {
  const ThreadId thread = ThreadId::random();
  const ThreadAgentBinding codex = ThreadAgentBinding::make(thread, AgentKind::Codex{}, 1);
  EXPECT_TRUE(codex.provider_ref.is<ProviderSessionRef::PendingIdentity>());
  EXPECT_TRUE(ThreadAgentBinding::make(thread, Custom{"x", {}}, 1)
                  .provider_ref.is<ProviderSessionRef::Unsupported>());

  const ThreadAgentBinding pi1 = ThreadAgentBinding::make(thread, AgentKind::Pi{}, 7);
  const ThreadAgentBinding pi2 = ThreadAgentBinding::make(thread, AgentKind::Pi{}, 7);
  ASSERT_TRUE(pi1.provider_ref.is<ProviderSessionRef::Pi>());
  EXPECT_NE(pi1.provider_ref, pi2.provider_ref);
  EXPECT_NE(pi1.id, pi2.id);
  const ThreadAgentBinding c1 = ThreadAgentBinding::make(thread, AgentKind::Claude{}, 1);
  const ThreadAgentBinding c2 = ThreadAgentBinding::make(thread, AgentKind::Claude{}, 1);
  ASSERT_TRUE(c1.provider_ref.is<ProviderSessionRef::Claude>());
  EXPECT_NE(c1.provider_ref, c2.provider_ref);

  EXPECT_EQ(pi1.thread_id, thread);
  EXPECT_EQ(pi1.generation, 7u);
  EXPECT_EQ(pi1.agent_key, "pi");
  EXPECT_EQ(pi1.desired_process, DesiredProcessState::Closed);
  EXPECT_EQ(pi1.last_turn, PersistedTurnHint::Idle);
  EXPECT_FALSE(pi1.started_once);
  EXPECT_EQ(pi1.created_at, pi1.updated_at);
  EXPECT_FALSE(pi1.last_started_at || pi1.last_resumed_at || pi1.last_exit_code || pi1.last_error);
}

TEST(ProviderSessionRef, EqualityFollowsVariantAndIdentifier) {
  const Uuid u = Uuid::new_v4();
  EXPECT_EQ(ProviderSessionRef(ProviderSessionRef::Pi{u}), ProviderSessionRef::Pi{u});
  // Same UUID under another provider is another conversation.
  EXPECT_NE(ProviderSessionRef(ProviderSessionRef::Pi{u}), ProviderSessionRef::Claude{u});
  EXPECT_EQ(ProviderSessionRef(ProviderSessionRef::Codex{"t"}), ProviderSessionRef::Codex{"t"});
  EXPECT_NE(ProviderSessionRef(ProviderSessionRef::Codex{"t"}), ProviderSessionRef::Codex{"u"});
  EXPECT_EQ(ProviderSessionRef(ProviderSessionRef::Unsupported{}),
            ProviderSessionRef::Unsupported{});
}

TEST(Project, MakeGivesGitProjectWithDefaults) {
  const Project p = Project::make("repo", "/src/repo");
  EXPECT_EQ(p.name, "repo");
  EXPECT_EQ(p.main_path, "/src/repo");
  EXPECT_EQ(p.kind, ProjectKind::Git);
  EXPECT_EQ(p.worktree_dir_template, "../worktrees/{repo}");
  EXPECT_FALSE(p.quick_base || p.preferred_editor);
  EXPECT_NE(p.id, Project::make("repo", "/src/repo").id);
}

TEST(AppPrefs, DefaultEditorComesFromEnvironment) {
  struct Case {
    const char* editor;
    const char* visual;
    std::string expected;
  } cases[] = {
      {"vim", "code", "vim"},    {"", "code", ""},              // set but empty still wins
      {nullptr, "code", "code"}, {"\xff\xfe", "code", "code"},  // not valid UTF-8 counts as unset
      {nullptr, nullptr, "zed"},
  };
  for (const Case& c : cases) {
    ScopedEnv editor("EDITOR", c.editor);
    ScopedEnv visual("VISUAL", c.visual);
    EXPECT_EQ(AppPrefs::defaults().editor_cmd, c.expected) << (c.editor ? c.editor : "(unset)");
  }
}

TEST(AppPrefs, DefaultValues) {
  const AppPrefs p = AppPrefs::defaults();
  EXPECT_EQ(p.pi_bin, "pi");
  EXPECT_EQ(p.codex_bin, "codex");
  EXPECT_EQ(p.claude_bin, "claude");
  EXPECT_TRUE(p.pi_extra_args.empty() && p.codex_extra_args.empty() && p.claude_extra_args.empty());
  EXPECT_TRUE(p.http_proxy.empty() && p.all_proxy.empty() && p.no_proxy.empty());
  EXPECT_TRUE(p.default_start_pi_on_create);
}

TEST(TermSession, MakeIsRunningWithEndEqualToStart) {
  const Timestamp start = now_utc();
  const TermSession s =
      TermSession::make("/w", AgentKind::Claude{}, SessionId::random(), AgentInstanceId::random(),
                        ThreadId::random(), ProjectId::random(), start);
  EXPECT_TRUE(s.status.is<SessionStatus::Running>());
  EXPECT_EQ(s.started_at, start);
  EXPECT_EQ(s.ended_at, start);
  EXPECT_EQ(s.label, "Claude Code");
}

}  // namespace
}  // namespace morv_core
