#include <gtest/gtest.h>

#include "state_format.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace morv_core;
using testing::fixed_time;
using testing::uuid_of;

const char* const kProject = "11111111-1111-4111-8111-111111111111";
const char* const kThread = "22222222-2222-4222-8222-222222222222";
const char* const kCustomInstance = "33333333-3333-4333-8333-333333333333";
const char* const kPiInstance = "44444444-4444-4444-8444-444444444444";
const char* const kPiSession = "55555555-5555-4555-8555-555555555555";

StoreData sample_data() {
  StoreData d;
  Project p;
  p.id = ProjectId(uuid_of(kProject));
  p.name = "demo \"quoted\"";
  p.main_path = "/src/demo";
  p.kind = ProjectKind::Directory;
  p.worktree_dir_template = "../worktrees/{repo}";
  p.quick_base = "main";
  p.created_at = fixed_time(500'000'000);
  d.projects.push_back(p);

  d.prefs = AppPrefs{};
  d.prefs.editor_cmd = "vim";
  d.prefs.pi_extra_args = {"--fast"};
  d.prefs.http_proxy = "http://u:p@proxy:8080";
  d.prefs.no_proxy = "localhost";

  const AgentKind custom = AgentKind::Custom{"run", {"a", "b"}};
  AgentThread t;
  t.id = ThreadId(uuid_of(kThread));
  t.project_id = p.id;
  t.title = "Thread 1";
  t.workspace = ThreadWorkspace::directory("/src/demo");
  t.selected_agent = custom;
  t.created_at = fixed_time(1'000);
  t.updated_at = fixed_time(1);
  d.threads.push_back(t);

  ThreadAgentBinding b;
  b.id = AgentInstanceId(uuid_of(kCustomInstance));
  b.thread_id = t.id;
  b.agent_key = custom.key();
  b.agent_kind = custom;
  b.provider_ref = ProviderSessionRef::Unsupported{};
  b.desired_process = DesiredProcessState::Open;
  b.last_turn = PersistedTurnHint::Working;
  b.generation = 2;
  b.started_once = true;
  b.created_at = fixed_time();
  b.updated_at = fixed_time();
  b.last_started_at = fixed_time();
  b.last_exit_code = -1;
  b.last_error = "boom\n\t\x01/\xc3\xa9\x7f";
  d.agent_bindings.push_back(b);

  ThreadAgentBinding pi;
  pi.id = AgentInstanceId(uuid_of(kPiInstance));
  pi.thread_id = t.id;
  pi.agent_key = "pi";
  pi.agent_kind = AgentKind::Pi{};
  pi.provider_ref = ProviderSessionRef::Pi{uuid_of(kPiSession)};
  pi.generation = 18446744073709551615ull;
  pi.created_at = fixed_time();
  pi.updated_at = fixed_time();
  d.agent_bindings.push_back(pi);

  d.last_selected_thread_id = t.id;
  d.worktree_agents.insert("/src/wt", AgentKind::Codex{});
  return d;
}

// Every member, in order, with the exact layout: two-space indent, empty
// arrays as [], escapes, fraction digits, no newline after the last brace.
const char* const kGolden = R"({
  "schema_version": 3,
  "projects": [
    {
      "id": "11111111-1111-4111-8111-111111111111",
      "name": "demo \"quoted\"",
      "main_path": "/src/demo",
      "kind": "Directory",
      "worktree_dir_template": "../worktrees/{repo}",
      "quick_base": "main",
      "preferred_editor": null,
      "created_at": "2024-05-01T12:30:45.500Z"
    }
  ],
  "prefs": {
    "editor_cmd": "vim",
    "pi_bin": "pi",
    "pi_extra_args": [
      "--fast"
    ],
    "codex_bin": "codex",
    "codex_extra_args": [],
    "claude_bin": "claude",
    "claude_extra_args": [],
    "http_proxy": "http://u:p@proxy:8080",
    "all_proxy": "",
    "no_proxy": "localhost",
    "default_start_pi_on_create": true
  },
  "threads": [
    {
      "id": "22222222-2222-4222-8222-222222222222",
      "project_id": "11111111-1111-4111-8111-111111111111",
      "title": "Thread 1",
      "workspace": {
        "kind": "directory",
        "path": "/src/demo"
      },
      "selected_agent": {
        "Custom": {
          "command": "run",
          "args": [
            "a",
            "b"
          ]
        }
      },
      "created_at": "2024-05-01T12:30:45.000001Z",
      "updated_at": "2024-05-01T12:30:45.000000001Z"
    }
  ],
  "agent_bindings": [
    {
      "id": "33333333-3333-4333-8333-333333333333",
      "thread_id": "22222222-2222-4222-8222-222222222222",
      "agent_key": "custom:run\u001fa\u001eb",
      "agent_kind": {
        "Custom": {
          "command": "run",
          "args": [
            "a",
            "b"
          ]
        }
      },
      "provider_ref": {
        "provider": "unsupported"
      },
      "desired_process": "open",
      "last_turn": "working",
      "generation": 2,
      "started_once": true,
      "created_at": "2024-05-01T12:30:45Z",
      "updated_at": "2024-05-01T12:30:45Z",
      "last_started_at": "2024-05-01T12:30:45Z",
      "last_resumed_at": null,
      "last_exit_code": -1,
      "last_error": "boom\n\t\u0001/é)"
                            "\x7f"
                            R"("
    },
    {
      "id": "44444444-4444-4444-8444-444444444444",
      "thread_id": "22222222-2222-4222-8222-222222222222",
      "agent_key": "pi",
      "agent_kind": "Pi",
      "provider_ref": {
        "provider": "pi",
        "session_id": "55555555-5555-4555-8555-555555555555"
      },
      "desired_process": "closed",
      "last_turn": "idle",
      "generation": 18446744073709551615,
      "started_once": false,
      "created_at": "2024-05-01T12:30:45Z",
      "updated_at": "2024-05-01T12:30:45Z",
      "last_started_at": null,
      "last_resumed_at": null,
      "last_exit_code": null,
      "last_error": null
    }
  ],
  "last_selected_thread_id": "22222222-2222-4222-8222-222222222222",
  "worktree_agents": {
    "/src/wt": "Codex"
  }
})";

TEST(StateWriter, GoldenDocumentByteForByte) {
  const auto text = write_state_text(sample_data());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, kGolden);
  EXPECT_NE(text->back(), '\n');
}

TEST(StateWriter, EmptyStateUsesEmptyBracketsAndNulls) {
  StoreData d;
  d.prefs = AppPrefs{};
  d.prefs.editor_cmd = "zed";
  const auto text = write_state_text(d);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({
  "schema_version": 3,
  "projects": [],
  "prefs": {
    "editor_cmd": "zed",
    "pi_bin": "pi",
    "pi_extra_args": [],
    "codex_bin": "codex",
    "codex_extra_args": [],
    "claude_bin": "claude",
    "claude_extra_args": [],
    "http_proxy": "",
    "all_proxy": "",
    "no_proxy": "",
    "default_start_pi_on_create": true
  },
  "threads": [],
  "agent_bindings": [],
  "last_selected_thread_id": null,
  "worktree_agents": {}
})");
}

TEST(StateWriter, OutputReadsBackToTheSameData) {
  const StoreData d = sample_data();
  const auto text = write_state_text(d);
  ASSERT_TRUE(text);
  const auto document = parse_state_document(*text);
  ASSERT_TRUE(document) << document.error();
  const auto back = read_state_document(*document);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, d);
}

TEST(StateWriter, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x1f\x1e", 3), R"("\u0000\u001f\u001e")"},
      {"/ é 漢 \x7f", "\"/ é 漢 \x7f\""},
      // Free text with invalid bytes is kept writable.
      {"bad\xff", "\"bad\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    StoreData d;
    d.prefs.http_proxy = c.text;
    const auto text = write_state_text(d);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"http_proxy\": " + c.written + ",\n"), std::string::npos) << c.written;
  }
}

TEST(StateWriter, PathsThatAreNotUtf8FailTheWrite) {
  const std::filesystem::path bad = "/src/\xff\xfe";
  StoreData project;
  project.projects.push_back(Project::make("p", bad));
  StoreData workspace;
  AgentThread t;
  t.workspace = ThreadWorkspace::git_worktree(bad);
  workspace.threads.push_back(t);
  StoreData remembered;
  remembered.worktree_agents.insert(bad, AgentKind::Pi{});
  for (const StoreData* d : {&project, &workspace, &remembered}) {
    const auto text = write_state_text(*d);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "path contains invalid UTF-8 characters");
  }
}

}  // namespace
}  // namespace morv_store
