// State and provider event records, and the in-place writes that carry them.
#include "agent_events.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>

#include "agent_events_support.hpp"

namespace morv_runtime {
namespace {

using event_files_testing::TempDir;
using event_files_testing::try_read_file;
using event_files_testing::write_file;

TEST(StateRecordWord, ReadsOnlyTheFirstWord) {
  struct Case {
    const char* text;
    std::optional<std::string_view> word;
    const char* why;
  };
  const Case cases[] = {
      {"idle", "idle", "bare word as instrumentation writes it"},
      {"finished 1734270000123456789", "finished", "the side mode's word and time"},
      {"\n\n  working", "working", "leading blank lines and spaces"},
      {"\xE3\x80\x80"
       "failed\xC2\xA0later",
       "failed", "Unicode white space on both sides"},
      {"Working", std::nullopt, "letter case matters"},
      {"", std::nullopt, "a concurrent writer just truncated the file"},
      {"   \t", std::nullopt, "white space only"},
      {"interrupted", std::nullopt, "never written by hooks"},
      {"workingfinished", std::nullopt, "a word is delimited by white space"},
      {"\xFF"
       "idle",
       std::nullopt, "not UTF-8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(state_record_word(c.text), c.word) << c.why;
  }
}

TEST(ProviderEventRecord, IsCompactWithOneKey) {
  EXPECT_EQ(provider_event_record("019a-thread"), R"({"thread_id":"019a-thread"})");
  EXPECT_EQ(provider_event_record(""), R"({"thread_id":""})");
  EXPECT_EQ(provider_event_record("a\"b\\c/d"), R"({"thread_id":"a\"b\\c/d"})");
}

TEST(ProviderEventRecord, ParsesOnlyAStringThreadId) {
  struct Case {
    const char* text;
    std::optional<std::string> id;
    const char* why;
  };
  const Case cases[] = {
      {R"({"thread_id":"abc"})", "abc", "as the side mode writes it"},
      {" \n{\"thread_id\" : \"abc\", \"x\": 1}\n", "abc", "white space and other keys"},
      {R"({"thread_id":""})", "", "an empty id is an id"},
      {R"({"thread_id":42})", std::nullopt, "a number is no id"},
      {R"({"thread-id":"abc"})", std::nullopt, "only the side mode reads the hyphenated key"},
      {R"(["abc"])", std::nullopt, "not an object"},
      {R"({"thread_id":"abc"} trailing)", std::nullopt, "the whole text must be JSON"},
      {"", std::nullopt, "empty file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_provider_event_record(c.text), c.id) << c.why;
  }
}

TEST(WriteAgentStateFile, WritesWordSpaceAndNanosecondsCreatingParents) {
  TempDir dir;
  const auto path = dir / "provider-events" / "agent-x-1.turn";
  const auto before = std::chrono::system_clock::now().time_since_epoch();
  write_agent_state_file(path, "working");
  const auto after = std::chrono::system_clock::now().time_since_epoch();

  const auto text = try_read_file(path);
  ASSERT_TRUE(text);
  ASSERT_TRUE(text->starts_with("working ")) << *text;
  const std::string digits = text->substr(8);
  ASSERT_FALSE(digits.empty());
  EXPECT_NE(digits.front(), '0');
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << "no newline or sign";
  std::uint64_t nanos = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), nanos);
  EXPECT_GE(nanos, static_cast<std::uint64_t>(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(before).count()));
  EXPECT_LE(nanos, static_cast<std::uint64_t>(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(after).count()));
}

TEST(WriteAgentStateFile, SwallowsFailures) {
  TempDir dir;
  write_file(dir / "blocker", "x");
  write_agent_state_file(dir / "blocker" / "a.state", "idle");  // parent is a file
  EXPECT_FALSE(std::filesystem::exists(dir / "blocker" / "a.state"));
}

TEST(OverwriteAgentFile, ReplacesContentButNeverFollowsALink) {
  TempDir dir;
  const auto file = dir / "a.state";
  write_file(file, "finished 123456");
  EXPECT_FALSE(overwrite_agent_file(file, "idle"));
  EXPECT_EQ(try_read_file(file), "idle");

  const auto victim = dir / "victim";
  write_file(victim, "precious");
  std::filesystem::create_symlink(victim, dir / "planted.state");
  EXPECT_TRUE(overwrite_agent_file(dir / "planted.state", "idle"));
  EXPECT_EQ(try_read_file(victim), "precious");
}

TEST(ReadAgentFileText, RefusesInvalidUtf8LinksAndOversizedFiles) {
  TempDir dir;
  write_file(dir / "ok", "working 1");
  write_file(dir / "bad", "\xC3(");
  write_file(dir / "huge", std::string(morv_core::kAgentRecordLimit + 1, ' ') + "working");
  std::filesystem::create_symlink(dir / "ok", dir / "link");
  EXPECT_EQ(read_agent_file_text(dir / "ok"), "working 1");
  EXPECT_EQ(read_agent_file_text(dir / "bad"), std::nullopt);
  EXPECT_EQ(read_agent_file_text(dir / "missing"), std::nullopt);
  EXPECT_EQ(read_agent_file_text(dir / "link"), std::nullopt) << "the event paths are ours";
  EXPECT_EQ(read_agent_file_text(dir / "huge"), std::nullopt);
}

}  // namespace
}  // namespace morv_runtime
