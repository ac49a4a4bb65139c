// Turn and provider event files read back into the store, including the
// generation re-check against a relaunch between reading and storing.
#include "agent_events_ingest.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "agent_events.hpp"
#include "agent_events_support.hpp"
#include "morv_core/log.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

using event_files_testing::write_file;
using morv_core::AgentKind;
using morv_core::PersistedTurnHint;
using morv_core::ProviderSessionRef;

// One directory project with one thread, its instances made by each test.
class IngestTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    thread_ = directory_thread("work");
  }

  morv_core::AgentThread thread_;
};

TEST_F(IngestTest, TurnFilesSetTheLastTurn) {
  struct Case {
    const char* why;
    std::optional<std::string> instance_file;
    std::optional<std::string> thread_file;
    PersistedTurnHint expected;
  };
  const Case cases[] = {
      {"the side mode's word and time",
       "finished 1734270000000000000",
       {},
       PersistedTurnHint::Finished},
      {"blank lines and spaces first", "\n\n   working", {}, PersistedTurnHint::Working},
      {"the Pi extension's bare word", "failed", {}, PersistedTurnHint::Failed},
      {"letter case", "Working", {}, PersistedTurnHint::Idle},
      {"empty, mid-write", "", {}, PersistedTurnHint::Idle},
      {"instance file missing: per-thread file", {}, "finished", PersistedTurnHint::Finished},
      {"unknown word in the instance file hides the per-thread file", "bogus", "finished",
       PersistedTurnHint::Idle},
      {"instance file not UTF-8: per-thread file", "\xFF", "working", PersistedTurnHint::Working},
  };
  for (const auto& c : cases) {
    const auto b = add_instance(thread_.id, AgentKind::Pi{});
    if (c.instance_file) write_file(turn_file(b), *c.instance_file);
    if (c.thread_file) {
      write_file(store().lock()->turn_event_path(thread_.id, b.generation), *c.thread_file);
    }
    ingest_turn_events(store());
    EXPECT_EQ(instance(b.id).last_turn, c.expected) << c.why;
    std::filesystem::remove_all(state_path().parent_path() / "provider-events");
  }
}

TEST_F(IngestTest, AnUnchangedTurnWritesNothing) {
  const auto b = add_instance(thread_.id, AgentKind::Claude{});
  write_file(turn_file(b), "finished 1");
  ingest_turn_events(store());
  ASSERT_EQ(instance(b.id).last_turn, PersistedTurnHint::Finished);
  const auto before = state_stamp().inode;
  write_file(turn_file(b), "finished 2");
  ingest_turn_events(store());
  EXPECT_EQ(state_stamp().inode, before);
}

TEST_F(IngestTest, ProviderFilesBindPendingInstances) {
  struct Case {
    const char* why;
    std::string content;
    ProviderSessionRef expected;
  };
  const Case cases[] = {
      {"as the side mode writes it", R"({"thread_id":"c-1"})", ProviderSessionRef::Codex{"c-1"}},
      {"an empty id", R"({"thread_id":""})", ProviderSessionRef::Codex{""}},
      {"a number", R"({"thread_id":42})", ProviderSessionRef::PendingIdentity{}},
      {"the hyphenated key is the side mode's only", R"({"thread-id":"c-2"})",
       ProviderSessionRef::PendingIdentity{}},
      {"not JSON", "{", ProviderSessionRef::PendingIdentity{}},
  };
  for (const auto& c : cases) {
    const auto b = add_instance(thread_.id, AgentKind::Codex{});
    write_file(provider_file(b), c.content);
    ingest_provider_events(store());
    EXPECT_EQ(instance(b.id).provider_ref, c.expected) << c.why;
  }

  const auto fallback = add_instance(thread_.id, AgentKind::Codex{});
  write_file(store().lock()->provider_event_path(thread_.id, fallback.generation),
             R"({"thread_id":"c-thread"})");
  ingest_provider_events(store());
  EXPECT_EQ(instance(fallback.id).provider_ref, ProviderSessionRef::Codex{"c-thread"});
}

TEST_F(IngestTest, BoundInstancesAreNotLookedAt) {
  const auto pi = add_instance(thread_.id, AgentKind::Pi{});
  const auto custom = add_instance(thread_.id, AgentKind::Custom{"agent", {}});
  const auto codex = add_instance(thread_.id, AgentKind::Codex{});
  ASSERT_TRUE(
      store().lock()->set_instance_provider_ref(codex.id, ProviderSessionRef::Codex{"old"}));
  for (const auto& b : {pi, custom, codex}) write_file(provider_file(b), R"({"thread_id":"new"})");
  ingest_provider_events(store());
  EXPECT_EQ(instance(pi.id).provider_ref, pi.provider_ref);
  EXPECT_EQ(instance(custom.id).provider_ref, ProviderSessionRef::Unsupported{});
  EXPECT_EQ(instance(codex.id).provider_ref, ProviderSessionRef::Codex{"old"});
}

TEST_F(IngestTest, AConflictingIdLeavesThePendingInstanceAndWarnsEachCall) {
  const auto holder = add_instance(thread_.id, AgentKind::Codex{});
  ASSERT_TRUE(
      store().lock()->set_instance_provider_ref(holder.id, ProviderSessionRef::Codex{"dup"}));
  const auto b = add_instance(thread_.id, AgentKind::Codex{});
  write_file(provider_file(b), R"({"thread_id":"dup"})");
  for (int call = 1; call <= 2; ++call) {
    morv_core::log::LogCapture logs;
    ingest_provider_events(store());
    EXPECT_EQ(instance(b.id).provider_ref, ProviderSessionRef::PendingIdentity{});
    const auto records = logs.records();
    ASSERT_EQ(records.size(), 1u) << "call " << call;
    EXPECT_EQ(records[0].level, morv_core::log::Level::Warn);
    EXPECT_EQ(records[0].message, "persist provider event failed");
    EXPECT_EQ(records[0].fields,
              (std::vector<std::pair<std::string, std::string>>{
                  {"thread_id", thread_.id.to_string()},
                  {"error", "provider session is already bound to another thread"}}));
  }
}

// The instance is relaunched (a new generation) after the snapshot was
// taken and while its old generation's file is being read.
TEST_F(IngestTest, ARelaunchBetweenSnapshotAndStoreWins) {
  const auto b = add_instance(thread_.id, AgentKind::Codex{});
  bool relaunched = false;
  const auto relaunch_while_reading = [&](const std::filesystem::path& path) {
    if (!relaunched) {
      relaunched = true;
      EXPECT_TRUE(store().lock()->prepare_agent_instance_launch(b.id, /*fresh=*/true));
    }
    return read_agent_file_text(path);
  };

  write_file(turn_file(instance(b.id)), "finished 1");
  ingest_turn_events(store(), relaunch_while_reading);
  EXPECT_EQ(instance(b.id).generation, 2u);
  EXPECT_EQ(instance(b.id).last_turn, PersistedTurnHint::Idle);

  relaunched = false;
  write_file(provider_file(instance(b.id)), R"({"thread_id":"stale"})");
  ingest_provider_events(store(), relaunch_while_reading);
  EXPECT_EQ(instance(b.id).generation, 3u);
  EXPECT_EQ(instance(b.id).provider_ref, ProviderSessionRef::PendingIdentity{});
}

// An agent can leave anything at its event files' paths; a FIFO would block
// the read at start-up and a link to /dev/zero or a huge file flood it.
// Each is skipped like a missing file, so the per-thread file still counts.
TEST_F(IngestTest, WhateverAnAgentLeftAtTheEventFilesIsSkipped) {
  struct Case {
    const char* why;
    std::function<void(const std::filesystem::path&)> plant;
  };
  const Case cases[] = {
      {"a FIFO", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a link to /dev/zero",
       [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"a link to a record elsewhere",
       [&](const auto& path) {
         write_file(dir_ / "elsewhere", R"({"thread_id":"planted"})");
         std::filesystem::create_symlink(dir_ / "elsewhere", path);
       }},
      {"a 512 MiB file",
       [](const auto& path) {
         write_file(path, "");
         std::filesystem::resize_file(path, std::uintmax_t{512} << 20);
       }},
  };
  for (const auto& c : cases) {
    const auto b = add_instance(thread_.id, AgentKind::Codex{});
    std::filesystem::create_directories(turn_file(b).parent_path());
    c.plant(turn_file(b));
    c.plant(provider_file(b));
    write_file(store().lock()->turn_event_path(thread_.id, b.generation), "working 1");
    ingest_turn_events(store());
    ingest_provider_events(store());
    EXPECT_EQ(instance(b.id).last_turn, PersistedTurnHint::Working) << c.why;
    EXPECT_EQ(instance(b.id).provider_ref, ProviderSessionRef::PendingIdentity{}) << c.why;
    std::filesystem::remove_all(state_path().parent_path() / "provider-events");
  }
}

TEST(TurnHintOfRecord, MapsTheFourWords) {
  EXPECT_EQ(turn_hint_of_record("idle"), PersistedTurnHint::Idle);
  EXPECT_EQ(turn_hint_of_record("working 5"), PersistedTurnHint::Working);
  EXPECT_EQ(turn_hint_of_record("finished"), PersistedTurnHint::Finished);
  EXPECT_EQ(turn_hint_of_record("failed\n"), PersistedTurnHint::Failed);
  EXPECT_EQ(turn_hint_of_record("interrupted"), std::nullopt);
}

}  // namespace
}  // namespace morv_runtime
