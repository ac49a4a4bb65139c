#include <gtest/gtest.h>

#include "state_format.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace morv_core;
using nlohmann::json;
using testing::ScopedEnv;

std::expected<StoreData, std::string> read_text(std::string_view text) {
  auto document = parse_state_document(text);
  if (!document) return std::unexpected("parse: " + document.error());
  return read_state_document(*document);
}

// A complete, valid document with one project, thread and instance; the
// error cases patch one member of it.
json valid_document() {
  return json::parse(R"({
    "schema_version": 3,
    "projects": [{
      "id": "11111111-1111-4111-8111-111111111111", "name": "demo", "main_path": "/src/demo",
      "kind": "Git", "worktree_dir_template": "../worktrees/{repo}", "quick_base": null,
      "preferred_editor": null, "created_at": "2024-05-01T12:30:45Z"}],
    "prefs": {},
    "threads": [{
      "id": "22222222-2222-4222-8222-222222222222",
      "project_id": "11111111-1111-4111-8111-111111111111", "title": "main",
      "workspace": {"kind": "git_worktree", "path": "/src/demo"}, "selected_agent": "Pi",
      "created_at": "2024-05-01T12:30:45Z", "updated_at": "2024-05-01T12:30:45Z"}],
    "agent_bindings": [{
      "id": "33333333-3333-4333-8333-333333333333",
      "thread_id": "22222222-2222-4222-8222-222222222222", "agent_key": "codex",
      "agent_kind": "Codex", "provider_ref": {"provider": "codex", "thread_id": "t-1"},
      "desired_process": "open", "last_turn": "idle", "generation": 1, "started_once": true,
      "created_at": "2024-05-01T12:30:45Z", "updated_at": "2024-05-01T12:30:45Z",
      "last_started_at": null, "last_resumed_at": null, "last_exit_code": null,
      "last_error": null}],
    "last_selected_thread_id": null,
    "worktree_agents": {}
  })");
}

TEST(StateReader, ValidDocumentReads) {
  const auto data = read_state_document(valid_document());
  ASSERT_TRUE(data) << data.error();
  ASSERT_EQ(data->agent_bindings.size(), 1u);
  EXPECT_EQ(data->agent_bindings[0].provider_ref,
            ProviderSessionRef(ProviderSessionRef::Codex{"t-1"}));
}

TEST(StateReader, ErrorTexts) {
  struct Case {
    const char* pointer;  // member to replace
    const char* value;    // JSON text, or null to remove the member
    const char* error;
  } cases[] = {
      // Root members: only absence takes the default.
      {"/projects", "null", "invalid type: null, expected a sequence"},
      {"/prefs", "null", "invalid type: null, expected struct AppPrefs"},
      {"/prefs", R"({"http_proxy": null})", "invalid type: null, expected a string"},
      {"/prefs", R"({"pi_extra_args": [1]})", "invalid type: integer `1`, expected a string"},
      {"/prefs", R"({"default_start_pi_on_create": "yes"})",
       R"(invalid type: string "yes", expected a boolean)"},
      {"/schema_version", "-1", "invalid value: integer `-1`, expected u32"},
      {"/schema_version", "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"/schema_version", R"("3")", R"(invalid type: string "3", expected u32)"},
      {"/worktree_agents", "[]", "invalid type: sequence, expected a map"},
      {"/last_selected_thread_id", "5",
       "invalid type: integer `5`, expected a formatted UUID string"},
      // Records.
      {"/projects/0", "true", "invalid type: boolean `true`, expected struct Project"},
      {"/projects/0/name", nullptr, "missing field `name`"},
      {"/projects/0/main_path", "5", "invalid type: integer `5`, expected path string"},
      {"/projects/0/kind", R"("git")", "unknown variant `git`, expected `Git` or `Directory`"},
      {"/projects/0/id", R"("1111")", "UUID parsing failed: invalid length: found 4"},
      {"/threads/0", "[]", "invalid type: sequence, expected struct AgentThread"},
      {"/agent_bindings/0", "{}", "missing field `thread_id`"},
      // Integers.
      {"/agent_bindings/0/generation", "-1", "invalid value: integer `-1`, expected u64"},
      {"/agent_bindings/0/generation", "1.0", "invalid type: floating point `1.0`, expected u64"},
      {"/agent_bindings/0/generation", "2.5", "invalid type: floating point `2.5`, expected u64"},
      {"/agent_bindings/0/last_exit_code", "2147483648",
       "invalid value: integer `2147483648`, expected i32"},
      {"/agent_bindings/0/last_exit_code", "-2147483649",
       "invalid value: integer `-2147483649`, expected i32"},
      {"/agent_bindings/0/started_once", "null", "invalid type: null, expected a boolean"},
      // Small enumerations.
      {"/agent_bindings/0/desired_process", R"("Open")",
       "unknown variant `Open`, expected `open` or `closed`"},
      {"/agent_bindings/0/last_turn", R"("busy")",
       "unknown variant `busy`, expected one of `idle`, `working`, `finished`, `failed`, "
       "`interrupted`"},
      {"/agent_bindings/0/last_turn", "3", "invalid type: integer `3`, expected string or map"},
      {"/agent_bindings/0/last_turn", R"({"idle": 1})", "invalid type: integer `1`, expected unit"},
      // Agent kinds.
      {"/threads/0/selected_agent", R"("pi")",
       "unknown variant `pi`, expected one of `Pi`, `Codex`, `Claude`, `Custom`"},
      {"/threads/0/selected_agent", R"("Custom")",
       "invalid type: unit variant, expected struct variant"},
      {"/threads/0/selected_agent", "{}", "invalid value: map, expected map with a single key"},
      {"/threads/0/selected_agent", R"({"Pi": null, "Codex": null})",
       "invalid value: map, expected map with a single key"},
      {"/threads/0/selected_agent", R"({"Custom": "x"})",
       R"(invalid type: string "x", expected struct variant)"},
      {"/threads/0/selected_agent", R"({"Custom": {"command": "x"}})", "missing field `args`"},
      {"/threads/0/selected_agent", "[]", "invalid type: sequence, expected string or map"},
      // Workspaces.
      {"/threads/0/workspace", R"("x")",
       R"(invalid type: string "x", expected internally tagged enum ThreadWorkspace)"},
      {"/threads/0/workspace", R"({"path": "/p"})", "missing field `kind`"},
      {"/threads/0/workspace", R"({"kind": "directory"})", "missing field `path`"},
      {"/threads/0/workspace", R"({"kind": "tree", "path": "/p"})",
       "unknown variant `tree`, expected `git_worktree` or `directory`"},
      {"/threads/0/workspace", R"({"kind": 0, "path": "/p"})",
       "invalid type: integer `0`, expected variant identifier"},
      // Provider references.
      {"/agent_bindings/0/provider_ref", R"({"provider": "pi"})", "missing field `session_id`"},
      {"/agent_bindings/0/provider_ref", R"({"thread_id": "t"})", "missing field `provider`"},
      {"/agent_bindings/0/provider_ref", R"({"provider": "Pi"})",
       "unknown variant `Pi`, expected one of `pending_identity`, `pi`, `codex`, `claude`, "
       "`unsupported`"},
      {"/agent_bindings/0/provider_ref", R"({"provider": "claude", "session_id": "ab"})",
       "UUID parsing failed: invalid length: found 2"},
      {"/agent_bindings/0/provider_ref", "null",
       "invalid type: null, expected internally tagged enum ProviderSessionRef"},
      // Timestamps.
      {"/projects/0/created_at", "0",
       "invalid type: integer `0`, expected an RFC 3339 formatted date and time string"},
      {"/projects/0/created_at", R"("2024-05-01")", "premature end of input"},
      {"/projects/0/created_at", R"("2024-02-30T00:00:00Z")",
       "no possible date and time matching input"},
  };
  for (const Case& c : cases) {
    json document = valid_document();
    const json::json_pointer pointer(c.pointer);
    if (c.value) {
      document[pointer] = json::parse(c.value);
    } else {
      document[pointer.parent_pointer()].erase(pointer.back());
    }
    const auto data = read_state_document(document);
    ASSERT_FALSE(data) << c.pointer << " = " << (c.value ? c.value : "(removed)");
    EXPECT_EQ(data.error(), c.error) << c.pointer << " = " << (c.value ? c.value : "(removed)");
  }
}

// A value of any size shows in an error text as a short excerpt.
TEST(StateReader, HugeValuesAreQuotedAsExcerpts) {
  const std::string huge(1'000'000, 'x');
  const std::string shown = std::string(200, 'x') + "\u2026";
  struct Case {
    const char* pointer;
    const char* error_before;  // the error text around the excerpt
    const char* error_after;
  } cases[] = {
      {"/agent_bindings/0/generation", "invalid type: string \"", "\", expected u64"},
      {"/projects/0/kind", "unknown variant `", "`, expected `Git` or `Directory`"},
  };
  for (const Case& c : cases) {
    json document = valid_document();
    document[json::json_pointer(c.pointer)] = huge;
    const auto data = read_state_document(document);
    ASSERT_FALSE(data) << c.pointer;
    EXPECT_EQ(data.error(), c.error_before + shown + c.error_after);
  }

  // The parser's own message quotes the token it was reading: its end,
  // where the fault is, stays.
  const auto parsed = parse_state_document("{\"a\": \"" + huge + "\x01\"}");
  ASSERT_FALSE(parsed);
  EXPECT_LT(parsed.error().size(), 600u) << parsed.error().substr(0, 600);
  EXPECT_TRUE(
      parsed.error().ends_with("; last read: '\u2026" + std::string(192, 'x') + "<U+0001>'"))
      << parsed.error().substr(0, 600);
}

TEST(StateReader, RootThatIsNotAnObject) {
  for (const char* text : {"[]", "3", "null"}) {
    const auto data = read_text(text);
    ASSERT_FALSE(data);
    EXPECT_TRUE(data.error().ends_with(", expected struct StoreData")) << data.error();
  }
}

TEST(StateReader, FirstErrorInMemberNameOrderThenMissingInDeclarationOrder) {
  // agent_bindings sorts before projects, so its error is the one reported.
  json document = valid_document();
  document["projects"][0]["main_path"] = 1;
  document["agent_bindings"][0]["generation"] = -1;
  EXPECT_EQ(read_state_document(document).error(), "invalid value: integer `-1`, expected u64");

  // A wrong value is reported before any missing member of the same record.
  document = valid_document();
  document["projects"][0].erase("name");
  document["projects"][0]["quick_base"] = 5;
  EXPECT_EQ(read_state_document(document).error(), "invalid type: integer `5`, expected a string");

  // Several missing: the first in declaration order.
  document = valid_document();
  document["projects"][0].erase("created_at");
  document["projects"][0].erase("name");
  EXPECT_EQ(read_state_document(document).error(), "missing field `name`");
}

TEST(StateReader, EmptyObjectIsTheDefaultState) {
  ScopedEnv editor("EDITOR", "nano");
  const auto data = read_text("{}");
  ASSERT_TRUE(data) << data.error();
  StoreData expected;
  expected.prefs = AppPrefs::defaults();
  EXPECT_EQ(*data, expected);
  EXPECT_EQ(data->prefs.editor_cmd, "nano");
}

TEST(StateReader, AbsentMembersTakeDefaults) {
  ScopedEnv editor("EDITOR", nullptr);
  ScopedEnv visual("VISUAL", "code");
  json document = valid_document();
  document["prefs"] = {{"http_proxy", "http://proxy:3128"}};
  document["projects"][0].erase("kind");
  document["projects"][0].erase("quick_base");
  document["agent_bindings"][0].erase("last_error");
  const auto data = read_state_document(document);
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->prefs.http_proxy, "http://proxy:3128");
  EXPECT_EQ(data->prefs.editor_cmd, "code");
  EXPECT_EQ(data->prefs.pi_bin, "pi");
  EXPECT_TRUE(data->prefs.default_start_pi_on_create);
  EXPECT_EQ(data->projects[0].kind, ProjectKind::Git);
  EXPECT_FALSE(data->projects[0].quick_base);
  EXPECT_FALSE(data->agent_bindings[0].last_error);

  // Written back, the project gains "kind" right after "main_path".
  const auto text = write_state_text(*data);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"main_path\": \"/src/demo\",\n      \"kind\": \"Git\",\n"),
            std::string::npos);
}

TEST(StateReader, InstanceWithoutIdGetsAFreshIdOnEveryRead) {
  json document = valid_document();
  document["agent_bindings"][0].erase("id");
  const auto first = read_state_document(document);
  const auto second = read_state_document(document);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->agent_bindings[0].id, second->agent_bindings[0].id);
  EXPECT_EQ(first->agent_bindings[0].id.to_string()[14], '4');
}

TEST(StateReader, StoredAgentKeyIsKeptEvenWhenItDisagrees) {
  json document = valid_document();
  document["agent_bindings"][0]["agent_key"] = "pi";
  const auto data = read_state_document(document);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->agent_bindings[0].agent_key, "pi");
  EXPECT_TRUE(data->agent_bindings[0].agent_kind.is<AgentKind::Codex>());
}

TEST(StateReader, UnknownMembersAreSkippedEverywhere) {
  json document = valid_document();
  document["future"] = {1, 2};
  document["prefs"]["theme"] = "dark";
  document["projects"][0]["color"] = "red";
  document["threads"][0]["workspace"]["bonus"] = true;
  document["threads"][0]["selected_agent"] = {
      {"Custom", {{"command", "x"}, {"args", json::array()}, {"env", 1}}}};
  document["agent_bindings"][0]["provider_ref"] = {{"provider", "unsupported"}, {"session_id", 5}};
  const auto data = read_state_document(document);
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->threads[0].selected_agent, AgentKind(AgentKind::Custom{"x", {}}));
  const auto text = write_state_text(*data);
  ASSERT_TRUE(text);
  for (const char* lost : {"future", "theme", "color", "bonus", "env"}) {
    EXPECT_EQ(text->find(lost), std::string::npos) << lost;
  }
}

TEST(StateReader, RepeatedMemberKeepsTheLastValue) {
  const auto data = read_text(R"({"prefs": {"pi_bin": "first", "pi_bin": "last"}})");
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->prefs.pi_bin, "last");
}

TEST(StateReader, WorktreeAgentNamesCollapseAsPaths) {
  // In member-name order: "/a//b" < "/a/b" < "/a/b/". The first name stays,
  // the last value wins.
  const auto data = read_text(R"({"worktree_agents": {
      "/a/b": "Pi", "/a/b/": "Codex", "/a//b": "Claude", "/other": {"Custom": {"command": "c", "args": []}}}})");
  ASSERT_TRUE(data) << data.error();
  ASSERT_EQ(data->worktree_agents.size(), 2u);
  EXPECT_EQ(data->worktree_agents.entries()[0].first, "/a//b");
  EXPECT_EQ(data->worktree_agents.entries()[0].second, AgentKind(AgentKind::Codex{}));
  EXPECT_EQ(data->worktree_agents.entries()[1].second, AgentKind(AgentKind::Custom{"c", {}}));
}

// A file with many remembered worktrees reads in far less than the test's
// time limit and with the same merging as a small one.
TEST(StateReader, ManyWorktreeAgentsReadWithTheSameMerging) {
  constexpr int kPaths = 50'000;
  json agents = json::object();
  for (int i = 0; i < kPaths; ++i) {
    agents["/w/" + std::to_string(i)] = "Pi";
    agents["/w//" + std::to_string(i) + "/"] = "Codex";  // sorts first: its name stays
  }
  const auto data = read_state_document(json{{"worktree_agents", agents}});
  ASSERT_TRUE(data) << data.error();
  ASSERT_EQ(data->worktree_agents.size(), static_cast<std::size_t>(kPaths));
  for (const auto& [path, agent] : data->worktree_agents) {
    ASSERT_TRUE(path.native().starts_with("/w//")) << path;
    ASSERT_EQ(agent, AgentKind(AgentKind::Pi{})) << path;
  }
  ASSERT_NE(data->worktree_agents.find("/w/4242"), nullptr);
}

TEST(StateReader, AlternativeSpellingsReadAndWriteBackCanonically) {
  json document = valid_document();
  document["threads"][0]["id"] = "22222222222242228222222222222222";
  document["agent_bindings"][0]["thread_id"] = "{22222222-2222-4222-8222-222222222222}";
  document["last_selected_thread_id"] = "urn:uuid:22222222-2222-4222-8222-222222222222";
  document["projects"][0]["id"] = "AAAAAAAA-1111-4111-8111-111111111111";
  document["threads"][0]["project_id"] = "aaaaaaaa-1111-4111-8111-111111111111";
  document["projects"][0]["kind"] = {{"Directory", nullptr}};
  document["agent_bindings"][0]["desired_process"] = {{"closed", nullptr}};
  document["threads"][0]["selected_agent"] = {{"Claude", nullptr}};
  document["projects"][0]["created_at"] = "2024-05-01T14:30:45+02:00";
  const auto data = read_state_document(document);
  ASSERT_TRUE(data) << data.error();
  const ThreadId thread = data->threads[0].id;
  EXPECT_EQ(thread.to_string(), "22222222-2222-4222-8222-222222222222");
  EXPECT_EQ(data->agent_bindings[0].thread_id, thread);
  EXPECT_EQ(data->last_selected_thread_id, thread);
  EXPECT_EQ(data->threads[0].project_id, data->projects[0].id);
  EXPECT_EQ(data->projects[0].kind, ProjectKind::Directory);
  EXPECT_EQ(data->agent_bindings[0].desired_process, DesiredProcessState::Closed);
  EXPECT_EQ(data->threads[0].selected_agent, AgentKind(AgentKind::Claude{}));

  const auto text = write_state_text(*data);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("id": "aaaaaaaa-1111-4111-8111-111111111111")"), std::string::npos);
  EXPECT_NE(text->find(R"("created_at": "2024-05-01T12:30:45Z")"), std::string::npos);
  EXPECT_NE(text->find(R"("kind": "Directory")"), std::string::npos);
}

TEST(StateDocument, ParseAcceptsTrailingWhiteSpaceOnly) {
  EXPECT_TRUE(parse_state_document("{} \t\r\n"));
  for (const char* text : {"", "{} x", "{}{}", "{", "{\"a\": }"}) {
    EXPECT_FALSE(parse_state_document(text)) << text;
  }
  EXPECT_TRUE(parse_state_document("").error().starts_with("parse error"))
      << parse_state_document("").error();
}

// The JSON library would skip a byte-order mark and stop at a NUL byte, so
// a damaged file would open and its next save would drop what followed.
TEST(StateDocument, ByteOrderMarkAndBytesAfterANulAreRefused) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"{\"schema_version\":3}\0garbage"s,
       "parse error at line 1, column 21: syntax error while parsing value - unexpected NUL "
       "byte; expected end of input"},
      {"{\n  \"a\": 1\n}\n\0"s,
       "parse error at line 4, column 1: syntax error while parsing value - unexpected NUL "
       "byte; expected end of input"},
      {"\xEF\xBB\xBF{}",
       "parse error at line 1, column 1: syntax error while parsing value - byte order mark "
       "before the value"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_state_document(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.error);
  }
  // A NUL inside a string is the library's own error.
  EXPECT_FALSE(parse_state_document("{\"a\": \"x\0y\"}"s));
}

// "-0" is the number zero; unsigned members read it as 0 like signed ones.
TEST(StateReader, NegativeZeroReadsAsZero) {
  json document = valid_document();
  document["schema_version"] = 777001;
  document["agent_bindings"][0]["generation"] = 777002;
  document["agent_bindings"][0]["last_exit_code"] = 777003;
  std::string text = document.dump();
  for (const char* sentinel : {"777001", "777002", "777003"}) {
    text.replace(text.find(sentinel), 6, "-0");
  }
  const auto data = read_text(text);
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->schema_version, 0u);
  EXPECT_EQ(data->agent_bindings[0].generation, 0u);
  EXPECT_EQ(data->agent_bindings[0].last_exit_code, 0);
  EXPECT_EQ(claimed_schema_version(*parse_state_document(text)), 0u);
}

TEST(StateDocument, ClaimedSchemaVersion) {
  struct Case {
    const char* text;
    std::uint64_t version;
  } cases[] = {
      {R"({"schema_version": 2})", 2},
      {R"({"schema_version": 18446744073709551615})", 18446744073709551615ull},
      {R"({})", 0},
      {R"([3])", 0},
      {R"({"schema_version": -1})", 0},
      {R"({"schema_version": 3.0})", 0},
      {R"({"schema_version": "3"})", 0},
      {R"({"schema_version": null})", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(claimed_schema_version(*parse_state_document(c.text)), c.version) << c.text;
  }
}

}  // namespace
}  // namespace morv_store
