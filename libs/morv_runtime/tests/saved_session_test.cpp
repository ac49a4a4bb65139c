// The saved-conversation check: search roots per agent and environment, and
// the walk of the conversation store, link cycles included.
#include "saved_session.hpp"

#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

using morv_core::ProviderSessionRef;
using testing::TempDir;
using testing::write_file;

const morv_core::Uuid kId = *morv_core::Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");

morv_core::AppPrefs pi_prefs(std::vector<std::string> extra) {
  morv_core::AppPrefs prefs;
  prefs.pi_extra_args = std::move(extra);
  return prefs;
}

TEST(SessionSearchFor, RootsFollowArgumentsThenEnvironmentThenHome) {
  ProviderSessionRef pi = ProviderSessionRef::Pi{kId};
  ProviderSessionRef codex = ProviderSessionRef::Codex{"019a-Codex-Thread"};
  ProviderSessionRef claude = ProviderSessionRef::Claude{kId};
  const std::string home = "/home/u";
  struct Case {
    const char* why;
    ProviderSessionRef ref;
    std::vector<std::string> pi_args;
    std::map<std::string, std::string, std::less<>> env;
    std::optional<std::string> root;  // none: no search at all
    std::string text;
  } cases[] = {
      {"pi default", pi, {}, {{"HOME", home}}, "/home/u/.pi/agent/sessions", kId.to_string()},
      {"pi env",
       pi,
       {},
       {{"HOME", home}, {"PI_CODING_AGENT_SESSION_DIR", "/pi"}},
       "/pi",
       kId.to_string()},
      {"pi flag wins over env",
       pi,
       {"--x", "--session-dir", "/flag"},
       {{"HOME", home}, {"PI_CODING_AGENT_SESSION_DIR", "/pi"}},
       "/flag",
       kId.to_string()},
      {"pi flag with =",
       pi,
       {"--session-dir=/eq", "--session-dir", "/later"},
       {{"HOME", home}},
       "/eq",
       kId.to_string()},
      {"pi flag with = and nothing", pi, {"--session-dir="}, {{"HOME", home}}, "", kId.to_string()},
      {"pi trailing flag ignored",
       pi,
       {"--session-dir"},
       {{"HOME", home}, {"PI_CODING_AGENT_SESSION_DIR", "/pi"}},
       "/pi",
       kId.to_string()},
      {"pi similar flag is not the flag",
       pi,
       {"--session-dirs", "/no"},
       {{"HOME", home}},
       "/home/u/.pi/agent/sessions",
       kId.to_string()},
      {"pi empty env value counts",
       pi,
       {},
       {{"HOME", home}, {"PI_CODING_AGENT_SESSION_DIR", ""}},
       "",
       kId.to_string()},
      {"codex default",
       codex,
       {},
       {{"HOME", home}},
       "/home/u/.codex/sessions",
       "019a-Codex-Thread"},
      {"codex home",
       codex,
       {},
       {{"HOME", home}, {"CODEX_HOME", "/cx"}},
       "/cx/sessions",
       "019a-Codex-Thread"},
      {"claude default", claude, {}, {{"HOME", home}}, "/home/u/.claude/projects", kId.to_string()},
      {"claude config dir",
       claude,
       {},
       {{"HOME", home}, {"CLAUDE_CONFIG_DIR", "/cl"}},
       "/cl/projects",
       kId.to_string()},
      {"pending", ProviderSessionRef::PendingIdentity{}, {}, {{"HOME", home}}, std::nullopt, ""},
      {"unsupported", ProviderSessionRef::Unsupported{}, {}, {{"HOME", home}}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto search = session_search_for(c.ref, pi_prefs(c.pi_args), env_table(c.env));
    ASSERT_EQ(search.has_value(), c.root.has_value());
    if (!search) continue;
    EXPECT_EQ(search->root.native(), *c.root);
    EXPECT_EQ(search->text, c.text);
  }
}

TEST(ProviderSessionExists, FindsTheConversationFileBelowTheAgentsRoot) {
  TempDir home;
  write_file(home / (".claude/projects/-work-repo/sub/" + kId.to_string() + ".jsonl"), "{}");
  write_file(home / "codex-home/sessions/2025/01/02/rollout-2025-01-02-019a.jsonl", "{}");
  write_file(home / ".codex/sessions/rollout-cx-elsewhere.jsonl", "{}");
  auto env = env_table({{"HOME", home.path().string()}});
  auto with_codex_home =
      env_table({{"HOME", home.path().string()}, {"CODEX_HOME", (home / "codex-home").string()}});
  morv_core::AppPrefs prefs;

  EXPECT_TRUE(provider_session_exists(ProviderSessionRef::Claude{kId}, prefs, env));
  EXPECT_FALSE(provider_session_exists(ProviderSessionRef::Pi{kId}, prefs, env));
  EXPECT_TRUE(provider_session_exists(ProviderSessionRef::Codex{"019a"}, prefs, with_codex_home));
  // With CODEX_HOME set, ~/.codex is not looked at.
  EXPECT_FALSE(
      provider_session_exists(ProviderSessionRef::Codex{"cx-elsewhere"}, prefs, with_codex_home));
  EXPECT_TRUE(provider_session_exists(ProviderSessionRef::Codex{"cx-elsewhere"}, prefs, env));
  EXPECT_FALSE(provider_session_exists(ProviderSessionRef::PendingIdentity{}, prefs, env));
}

TEST(TreeContainsSessionId, MatchesOnlyFileNamesAtAnyDepth) {
  TempDir dir;
  const std::string id = kId.to_string();
  write_file(dir / ("deep/a/b/c/session-" + id + ".jsonl"), "");
  std::filesystem::create_directories(dir / "only-dir" / id);
  write_file(dir / "upper/X67E55044-10B1-426F-9247-BB680E5FE0C8", "");
  write_file(dir / ("bad-name/\xff\xfe" + id), "");
  // A link whose target is gone is no directory; the search goes on.
  std::filesystem::create_directories(dir / "dangling");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling/link");
  write_file(dir / ("dangling/z-" + id), "");

  struct Case {
    const char* why;
    std::string root;
    std::string text;
    bool found;
  } cases[] = {
      {"nested file", "deep", id, true},
      {"directory named after the id", "only-dir", id, false},
      {"upper-case name", "upper", id, false},
      {"name that is not UTF-8", "bad-name", id, false},
      {"dangling link then a match", "dangling", id, true},
      {"empty text matches any file", "deep", "", true},
      {"missing root", "absent", id, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(tree_contains_session_id(dir / c.root, c.text), c.found);
  }
  EXPECT_FALSE(tree_contains_session_id("", id));
}

TEST(TreeContainsSessionId, LinkCycleEndsTheWalk) {
  TempDir dir;
  std::filesystem::create_directories(dir / "root/a/b");
  std::filesystem::create_directory_symlink(dir / "root", dir / "root/a/b/up");
  std::filesystem::create_directory_symlink(dir / "root/a", dir / "root/a/self");
  EXPECT_FALSE(tree_contains_session_id(dir / "root", "needle"));

  // A match in a linked directory is still found, and beside the cycle.
  write_file(dir / "elsewhere/needle.jsonl", "");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "root/a/b/z-linked");
  EXPECT_TRUE(tree_contains_session_id(dir / "root", "needle"));
}

}  // namespace
}  // namespace morv_runtime
