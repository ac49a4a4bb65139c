// Learning Codex conversation ids: the start-time discovery over the store
// and the watcher thread (driven with a short interval and few polls).
#include "codex_watcher.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "agent_events_support.hpp"
#include "morv_core/log.hpp"
#include "morv_testing/eventually.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

using namespace std::chrono_literals;
using event_files_testing::write_file;
using morv_core::AgentKind;
using morv_core::ProviderSessionRef;
using morv_testing::eventually;

class CodexIdentityTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    thread_ = directory_thread("work");
  }

  // Writes a session file whose first line names `id`, `cwd` and `started`.
  void session_file(std::string_view name, std::string_view id, const std::filesystem::path& cwd,
                    morv_core::Timestamp started = morv_core::now_utc()) {
    write_file(
        codex_home() / "sessions" / "2025" / "03" / name,
        fmt::format(
            R"({{"type":"session_meta","payload":{{"id":"{}","cwd":"{}","timestamp":"{}"}}}})", id,
            cwd.string(), morv_core::format_rfc3339(started)) +
            "\n{\"type\":\"event_msg\"}\n");
  }
  std::filesystem::path codex_home() { return dir_ / "codex"; }
  std::filesystem::path work() { return dir_ / "work"; }

  // A Codex instance started at `started`, as the start flow leaves it.
  morv_core::ThreadAgentBinding started_codex(morv_core::Timestamp started) {
    const auto b = add_instance(thread_.id, AgentKind::Codex{});
    auto locked = store().lock();
    EXPECT_TRUE(locked->prepare_agent_instance_launch(b.id, false));
    for (auto& binding : locked->data().agent_bindings) {
      if (binding.id == b.id) binding.last_started_at = started;
    }
    EXPECT_TRUE(locked->save());
    return b;
  }

  ProviderSessionRef ref_of(const morv_core::ThreadAgentBinding& b) {
    return instance(b.id).provider_ref;
  }

  morv_core::AgentThread thread_;
};

TEST_F(CodexIdentityTest, DiscoveryBindsTheOneSessionOfTheDirectoryInTheWindow) {
  const auto started = *morv_core::parse_rfc3339("2025-03-01T10:00:00Z");
  const auto b = started_codex(started);
  session_file("a.jsonl", "too-early", work(), started - 2001ms);
  session_file("b.jsonl", "elsewhere", dir_ / "other", started);
  session_file("c.jsonl", "mine", work() / ".", started + 120s);
  discover_pending_codex_binding(store(), b.id, codex_home());
  EXPECT_EQ(ref_of(b), ProviderSessionRef::Codex{"mine"});
}

TEST_F(CodexIdentityTest, DiscoveryBindsNothingWhenAmbiguousOrNotStarted) {
  const auto started = *morv_core::parse_rfc3339("2025-03-01T10:00:00Z");
  const auto b = started_codex(started);
  session_file("a.jsonl", "one", work(), started);
  session_file("b.jsonl", "two", work(), started + 1s);
  discover_pending_codex_binding(store(), b.id, codex_home());
  EXPECT_EQ(ref_of(b), ProviderSessionRef::PendingIdentity{});

  const auto never_started = add_instance(thread_.id, AgentKind::Codex{});
  std::filesystem::remove(codex_home() / "sessions" / "2025" / "03" / "b.jsonl");
  discover_pending_codex_binding(store(), never_started.id, codex_home());
  EXPECT_EQ(ref_of(never_started), ProviderSessionRef::PendingIdentity{});

  discover_pending_codex_binding(store(), b.id, dir_ / "home-without-sessions");
  EXPECT_EQ(ref_of(b), ProviderSessionRef::PendingIdentity{});
}

TEST_F(CodexIdentityTest, DiscoveryPrefersTheReportedId) {
  const auto started = morv_core::now_utc();
  const auto b = started_codex(started);
  write_file(provider_file(instance(b.id)), R"({"thread_id":"reported"})");
  session_file("a.jsonl", "from-file", work(), started);
  discover_pending_codex_binding(store(), b.id, codex_home());
  EXPECT_EQ(ref_of(b), ProviderSessionRef::Codex{"reported"});
}

TEST_F(CodexIdentityTest, DiscoveryOfAllCoversDesiredOpenPendingCodexOnly) {
  const auto started = morv_core::now_utc();
  // First in file order: were it looked at, it would take the id.
  const auto closed = started_codex(started);
  ASSERT_TRUE(store().lock()->set_instance_closed(closed.id));
  const auto open = started_codex(started);
  session_file("a.jsonl", "open-one", work(), started);
  discover_pending_codex_bindings(store(), codex_home());
  EXPECT_EQ(ref_of(closed), ProviderSessionRef::PendingIdentity{});
  EXPECT_EQ(ref_of(open), ProviderSessionRef::Codex{"open-one"});
}

TEST_F(CodexIdentityTest, DiscoveryWarnsWhenAnotherInstanceHoldsTheId) {
  const auto started = morv_core::now_utc();
  const auto holder = add_instance(thread_.id, AgentKind::Codex{});
  ASSERT_TRUE(
      store().lock()->set_instance_provider_ref(holder.id, ProviderSessionRef::Codex{"dup"}));
  const auto b = started_codex(started);
  session_file("a.jsonl", "dup", work(), started);
  morv_core::log::LogCapture logs;
  discover_pending_codex_binding(store(), b.id, codex_home());
  EXPECT_EQ(ref_of(b), ProviderSessionRef::PendingIdentity{});
  EXPECT_TRUE(logs.contains("persist discovered Codex session failed"));
}

class CodexWatcherTest : public CodexIdentityTest {
 protected:
  // Starts a watcher and waits until its thread has ended.
  // `failed` stands in for reaping: what the watcher is told of a failed
  // start.
  void watch_to_end(const morv_core::ThreadAgentBinding& b, KnownCodexIds known, unsigned polls = 3,
                    std::function<std::optional<std::string>()> failed = nullptr) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto name = std::make_shared<std::string>();
    CodexWatchOptions options{1ms,
                              polls,
                              codex_home(),
                              morv_core::now_utc,
                              [ended, name] {
                                char buffer[32] = {};
                                ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
                                *name = buffer;
                                ended->store(true);
                              },
                              std::move(failed)};
    watch_codex_identity(rt().store(), b.id, b.generation, work(), std::move(known), options);
    ASSERT_TRUE(eventually([&] { return ended->load(); }));
    EXPECT_EQ(*name, "morv-codex-sess");
  }
};

TEST_F(CodexWatcherTest, BindsTheOneNewSessionAndIgnoresKnownIds) {
  const auto b = started_codex(morv_core::now_utc());
  session_file("known.jsonl", "known", work());
  session_file("new-1.jsonl", "new", work());
  session_file("new-2.jsonl", "new", work());  // the same id twice counts once
  session_file("other.jsonl", "other-dir", dir_ / "elsewhere");
  watch_to_end(b, {"known"});
  EXPECT_EQ(ref_of(b), ProviderSessionRef::Codex{"new"});
}

// A launch that failed at start before Codex wrote a session file is taken
// back as never started, once reaping found the failure; one whose session
// file is there did run and is bound.
TEST_F(CodexWatcherTest, TakesBackALaunchThatFailedBeforeWritingASession) {
  const auto failed = started_codex(morv_core::now_utc());
  auto polls = std::make_shared<std::atomic<int>>(0);
  morv_core::log::LogCapture logs;
  watch_to_end(failed, {}, 100, [polls]() -> std::optional<std::string> {
    if (++*polls < 3) return std::nullopt;  // reaped at the third poll
    return "Codex exited with status 127";
  });
  const auto taken_back = instance(failed.id);
  EXPECT_FALSE(taken_back.started_once);
  EXPECT_EQ(taken_back.last_started_at, std::nullopt);
  EXPECT_EQ(taken_back.last_error, "Codex exited with status 127");
  EXPECT_EQ(polls->load(), 3) << "asked until told, then ended";
  EXPECT_TRUE(logs.records().empty());

  const auto ran = started_codex(morv_core::now_utc());
  session_file("ran.jsonl", "ran", work());
  watch_to_end(ran, {}, 100, [] { return std::optional<std::string>("exited"); });
  EXPECT_EQ(ref_of(ran), ProviderSessionRef::Codex{"ran"});
  EXPECT_TRUE(instance(ran.id).started_once);
}

TEST_F(CodexWatcherTest, GivesUpWithAWarningWhenNothingNewAppears) {
  const auto b = started_codex(morv_core::now_utc());
  session_file("known.jsonl", "known", work());
  session_file("stale.jsonl", "stale", work());
  event_files_testing::set_mtime(codex_home() / "sessions" / "2025" / "03" / "stale.jsonl",
                                 std::chrono::duration_cast<std::chrono::seconds>(
                                     (morv_core::now_utc() - 6s).time_since_epoch())
                                     .count());
  morv_core::log::LogCapture logs;
  watch_to_end(b, {"known"});
  EXPECT_EQ(ref_of(b), ProviderSessionRef::PendingIdentity{});
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Codex session id was not observed within 10 seconds");
  EXPECT_EQ(records[0].fields,
            (std::vector<std::pair<std::string, std::string>>{{"instance_id", b.id.to_string()}}));
}

TEST_F(CodexWatcherTest, WarnsWhenAnotherInstanceHoldsTheNewId) {
  const auto holder = add_instance(thread_.id, AgentKind::Codex{});
  ASSERT_TRUE(
      store().lock()->set_instance_provider_ref(holder.id, ProviderSessionRef::Codex{"dup"}));
  const auto b = started_codex(morv_core::now_utc());
  session_file("dup.jsonl", "dup", work());
  morv_core::log::LogCapture logs;
  watch_to_end(b, {}, /*polls=*/100);
  EXPECT_EQ(ref_of(b), ProviderSessionRef::PendingIdentity{});
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u) << "the watcher ends after the refusal";
  EXPECT_EQ(records[0].message, "capture Codex session id failed");
  EXPECT_EQ(records[0].fields[0],
            (std::pair<std::string, std::string>{"instance_id", b.id.to_string()}));
}

TEST_F(CodexWatcherTest, LeavesANewerLaunchOrAStoredReferenceAlone) {
  const auto relaunched = started_codex(morv_core::now_utc());
  ASSERT_TRUE(store().lock()->prepare_agent_instance_launch(relaunched.id, /*fresh=*/true));
  const auto bound = started_codex(morv_core::now_utc());
  ASSERT_TRUE(
      store().lock()->set_instance_provider_ref(bound.id, ProviderSessionRef::Codex{"hook"}));
  session_file("new.jsonl", "new", work());

  morv_core::log::LogCapture logs;
  watch_to_end(relaunched, {}, /*polls=*/100);
  watch_to_end(bound, {}, /*polls=*/100);
  EXPECT_EQ(ref_of(relaunched), ProviderSessionRef::PendingIdentity{});
  EXPECT_EQ(ref_of(bound), ProviderSessionRef::Codex{"hook"});
  EXPECT_TRUE(logs.records().empty()) << "both end silently at their first poll";
}

}  // namespace
}  // namespace morv_runtime
