// Codex's session files: the first-line reader, the walk of the sessions
// tree, the modification-time floor, path matching and the two ways of
// choosing a session (start-time window, unknown ids).
#include "codex_sessions.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "agent_events_support.hpp"

namespace morv_runtime {
namespace {

using namespace std::chrono_literals;
using event_files_testing::TempDir;
using event_files_testing::write_file;

morv_core::Timestamp at(std::string_view rfc3339) { return *morv_core::parse_rfc3339(rfc3339); }

TEST(ReadCodexSessionMeta, FirstLineTable) {
  struct Case {
    const char* why;
    std::string bytes;
    std::optional<CodexSessionMeta> meta;
  };
  const auto t0 = at("2025-01-02T03:04:05Z");
  const Case cases[] = {
      {"as Codex writes it",
       R"({"timestamp":"2025-01-02T03:04:06Z","type":"session_meta","payload":{"id":"c-1","cwd":"/w","timestamp":"2025-01-02T03:04:05Z"}})"
       "\n{\"type\":\"later\"}\n",
       CodexSessionMeta{"c-1", "/w", t0}},
      {"session_id when id is absent",
       R"({"type":"session_meta","payload":{"session_id":"c-2","cwd":"/w","timestamp":"2025-01-02T03:04:05Z"}})",
       CodexSessionMeta{"c-2", "/w", t0}},
      {"a numeric id wins over session_id and spoils the line",
       R"({"type":"session_meta","payload":{"id":7,"session_id":"c-3","cwd":"/w","timestamp":"2025-01-02T03:04:05Z"}})",
       std::nullopt},
      {"top-level timestamp when the payload has none",
       R"({"timestamp":"2025-01-02T03:04:05Z","type":"session_meta","payload":{"id":"c-4","cwd":"/w"}})",
       CodexSessionMeta{"c-4", "/w", t0}},
      {"an unusable payload timestamp is not replaced by the top level's",
       R"({"timestamp":"2025-01-02T03:04:05Z","type":"session_meta","payload":{"id":"c-5","cwd":"/w","timestamp":5}})",
       std::nullopt},
      {"offset converted to UTC",
       R"({"type":"session_meta","payload":{"id":"c-6","cwd":"/w","timestamp":"2025-01-02T05:04:05.250+02:00"}})",
       CodexSessionMeta{"c-6", "/w", t0 + 250ms}},
      {"CRLF line end",
       "{\"type\":\"session_meta\",\"payload\":{\"id\":\"c-7\",\"cwd\":\"/"
       "w\",\"timestamp\":\"2025-01-02T03:04:05Z\"}}\r\nrest",
       CodexSessionMeta{"c-7", "/w", t0}},
      {"first line is not JSON, even if the second is",
       "garbage\n{\"type\":\"session_meta\",\"payload\":{\"id\":\"c-8\",\"cwd\":\"/"
       "w\",\"timestamp\":\"2025-01-02T03:04:05Z\"}}\n",
       std::nullopt},
      {"another record type",
       R"({"type":"response_item","payload":{"id":"c-9","cwd":"/w","timestamp":"2025-01-02T03:04:05Z"}})",
       std::nullopt},
      {"no payload",
       R"({"type":"session_meta","id":"c-10","cwd":"/w","timestamp":"2025-01-02T03:04:05Z"})",
       std::nullopt},
      {"no cwd",
       R"({"type":"session_meta","payload":{"id":"c-11","timestamp":"2025-01-02T03:04:05Z"}})",
       std::nullopt},
      {"no offset",
       R"({"type":"session_meta","payload":{"id":"c-12","cwd":"/w","timestamp":"2025-01-02T03:04:05"}})",
       std::nullopt},
      {"not UTF-8",
       "{\"type\":\"session_meta\",\"payload\":{\"id\":\"\xFF\",\"cwd\":\"/"
       "w\",\"timestamp\":\"2025-01-02T03:04:05Z\"}}",
       std::nullopt},
      {"empty file", "", std::nullopt},
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir / "s.jsonl", c.bytes);
    EXPECT_EQ(read_codex_session_meta(dir / "s.jsonl"), c.meta) << c.why;
  }
  EXPECT_EQ(read_codex_session_meta(dir / "missing.jsonl"), std::nullopt);
}

TEST(ReadCodexSessionMeta, ReadsAFirstLineLongerThanItsBuffer) {
  TempDir dir;
  const std::string cwd = "/" + std::string(20000, 'w');
  write_file(dir / "s.jsonl", R"({"type":"session_meta","payload":{"id":"long","cwd":")" + cwd +
                                  R"(","timestamp":"2025-01-02T03:04:05Z"}})" + "\n");
  const auto meta = read_codex_session_meta(dir / "s.jsonl");
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->cwd, cwd);
}

TEST(CollectJsonlFiles, FindsSessionFilesOnlyAndSurvivesLinkCycles) {
  TempDir dir;
  const auto sessions = dir / "sessions";
  write_file(sessions / "2025" / "01" / "a.jsonl", "");
  write_file(sessions / "b.jsonl", "");
  write_file(sessions / ".jsonl", "");   // a hidden name, no extension
  write_file(sessions / "c.JSONL", "");  // extension is case-sensitive
  write_file(sessions / "d.jsonl.bak", "");
  write_file(dir / "elsewhere" / "e.jsonl", "");
  std::filesystem::create_directory_symlink(dir / "elsewhere", sessions / "linked");
  std::filesystem::create_directory_symlink(sessions, sessions / "2025" / "loop");

  std::vector<std::filesystem::path> found;
  collect_jsonl_files(sessions, found);
  std::vector<std::string> names;
  for (const auto& path : found) names.push_back(path.lexically_relative(sessions).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2025/01/a.jsonl", "b.jsonl", "linked/e.jsonl"}));

  std::vector<std::filesystem::path> none = {"kept"};
  collect_jsonl_files(dir / "missing", none);
  EXPECT_EQ(none, std::vector<std::filesystem::path>{"kept"});
}

TEST(CollectJsonlFiles, KeepsASubdirectorysFilesWhereItWasMet) {
  TempDir dir;
  write_file(dir / "sub" / "x.jsonl", "");
  write_file(dir / "sub" / "y.jsonl", "");
  write_file(dir / "z.jsonl", "");
  std::vector<std::filesystem::path> found;
  collect_jsonl_files(dir.path(), found);
  ASSERT_EQ(found.size(), 3u);
  const auto z = std::find(found.begin(), found.end(), dir / "z.jsonl") - found.begin();
  EXPECT_TRUE(z == 0 || z == 2) << "the subdirectory's two files stay together";
}

std::string meta_line(std::string_view id, const std::filesystem::path& cwd,
                      std::string_view stamp = "2025-01-02T03:04:05Z") {
  return fmt::format(
             R"({{"type":"session_meta","payload":{{"id":"{}","cwd":"{}","timestamp":"{}"}}}})", id,
             cwd.string(), stamp) +
         "\n";
}

// Codex's session tree is written by the agent's side: a FIFO or a link to
// /dev/zero named like a session file is skipped, not waited on or read
// without end, and of a session file only the first line is read.
TEST(CodexSessionsSince, SkipsWhatIsNotARegularFileAndReadsOnlyTheFirstLine) {
  TempDir home;
  const auto sessions = home / "sessions";
  write_file(sessions / "real.jsonl", meta_line("real", "/w"));
  ASSERT_EQ(::mkfifo((sessions / "fifo.jsonl").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", sessions / "zero.jsonl");
  write_file(sessions / "endless.jsonl", "");
  std::filesystem::resize_file(sessions / "endless.jsonl", std::uintmax_t{64} << 20);
  write_file(sessions / "big.jsonl", meta_line("big", "/w"));
  std::filesystem::resize_file(sessions / "big.jsonl", std::uintmax_t{512} << 20);
  std::vector<std::string> ids;
  for (const auto& meta : codex_sessions_since(home.path(), std::nullopt)) ids.push_back(meta.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"big", "real"}));
}

TEST(CodexSessionsSince, AppliesTheModificationTimeFloor) {
  TempDir home;
  write_file(home / "sessions" / "old.jsonl", meta_line("old", "/w"));
  write_file(home / "sessions" / "new.jsonl", meta_line("new", "/w"));
  write_file(home / "sessions" / "edge.jsonl", meta_line("edge", "/w"));
  write_file(home / "sessions" / "broken.jsonl", "not json\n");
  event_files_testing::set_mtime(home / "sessions" / "old.jsonl", 1'000'000);
  event_files_testing::set_mtime(home / "sessions" / "edge.jsonl", 2'000'000);
  event_files_testing::set_mtime(home / "sessions" / "broken.jsonl", 3'000'000);
  event_files_testing::set_mtime(home / "sessions" / "new.jsonl", 3'000'000);

  const auto ids = [&](std::optional<morv_core::Timestamp> floor) {
    std::vector<std::string> out;
    for (const auto& meta : codex_sessions_since(home.path(), floor)) out.push_back(meta.id);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(ids(std::nullopt), (std::vector<std::string>{"edge", "new", "old"}));
  const morv_core::Timestamp floor{std::chrono::seconds(2'000'000)};
  EXPECT_EQ(ids(floor), (std::vector<std::string>{"edge", "new"})) << "the floor is inclusive";
  EXPECT_TRUE(codex_sessions_since(home / "no-such-home", std::nullopt).empty());
  EXPECT_TRUE(codex_sessions_since(std::nullopt, std::nullopt).empty());
}

TEST(CodexHome, ComesFromTheEnvironment) {
  EXPECT_EQ(codex_home(env_table({{"CODEX_HOME", "/c"}, {"HOME", "/h"}})), "/c");
  EXPECT_EQ(codex_home(env_table({{"CODEX_HOME", ""}, {"HOME", "/h"}})), "")
      << "an empty CODEX_HOME is used as it is";
  EXPECT_EQ(codex_home(env_table({{"HOME", "/h"}})), "/h/.codex");
}

TEST(SessionStartedNear, WindowFromTwoSecondsBeforeToTwoMinutesAfter) {
  const auto started = at("2025-03-01T10:00:00Z");
  struct Case {
    std::chrono::milliseconds offset;
    bool matches;
  };
  const Case cases[] = {
      {-2000ms, true}, {-2001ms, false}, {0ms, true}, {120000ms, true}, {120001ms, false}};
  for (const auto& c : cases) {
    const std::vector<CodexSessionMeta> metas = {{"c", "/w", started + c.offset}};
    EXPECT_EQ(session_started_near(metas, "/w", started).has_value(), c.matches)
        << c.offset.count() << " ms";
  }
}

TEST(SessionStartedNear, BindsOnlyAnUnambiguousMatchOfTheDirectory) {
  const auto started = at("2025-03-01T10:00:00Z");
  const std::vector<CodexSessionMeta> two = {{"a", "/w", started}, {"b", "/w/", started + 1s}};
  EXPECT_EQ(session_started_near(two, "/w", started), std::nullopt);
  const std::vector<CodexSessionMeta> other_dir = {{"a", "/w", started}, {"b", "/v", started}};
  EXPECT_EQ(session_started_near(other_dir, "/w", started), "a");
  EXPECT_EQ(session_started_near({}, "/w", started), std::nullopt);
}

TEST(SingleNewSession, IgnoresKnownIdsAndCountsAnIdOnce) {
  const auto t = at("2025-03-01T10:00:00Z");
  const std::vector<CodexSessionMeta> metas = {
      {"known", "/w", t}, {"new", "/w", t}, {"new", "/w", t}, {"other", "/v", t}};
  EXPECT_EQ(single_new_session(metas, "/w", {"known"}), "new");
  EXPECT_EQ(single_new_session(metas, "/w", {}), std::nullopt) << "known and new: two ids";
  EXPECT_EQ(single_new_session(metas, "/w", {"known", "new"}), std::nullopt);
}

}  // namespace
}  // namespace morv_runtime
