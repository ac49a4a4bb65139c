#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "morv_store/store.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace morv_core;
using testing::FaultyFileOps;
using testing::TempDir;

// A store with one directory thread; saves are counted.
struct Fixture {
  TempDir tmp;
  FaultyFileOps ops{FaultyFileOps::Flushes::Skipped};
  Store store = *Store::open(tmp / "state.json", {.file_ops = &ops});
  ThreadId thread;

  Fixture() {
    Project p = Project::make("p", tmp.path());
    p.kind = ProjectKind::Directory;
    const ProjectId project = store.add_project(p)->id;
    thread = store.create_directory_thread(project, tmp.path())->id;
  }
  const ThreadAgentBinding& instance(std::size_t index = 0) const {
    return store.data().agent_bindings.at(index);
  }
};

TEST(StoreInstances, FirstLaunchCreatesAndSecondResumes) {
  Fixture f;
  const auto first = f.store.prepare_agent_launch(f.thread, AgentKind::Claude{}, false);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->started_before);
  EXPECT_EQ(first->instance.generation, 1u);
  EXPECT_EQ(first->instance.desired_process, DesiredProcessState::Open);
  EXPECT_TRUE(first->instance.started_once);
  EXPECT_EQ(first->instance.last_started_at, first->instance.updated_at);
  EXPECT_FALSE(first->instance.last_resumed_at);
  EXPECT_EQ(first->instance, f.instance());

  ASSERT_TRUE(f.store.record_instance_exit(first->instance.id, 3, "bad"));
  const auto second = f.store.prepare_agent_launch(f.thread, AgentKind::Claude{}, false);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->started_before);
  EXPECT_EQ(second->instance.id, first->instance.id);
  EXPECT_EQ(second->instance.provider_ref, first->instance.provider_ref);
  EXPECT_EQ(second->instance.last_resumed_at, second->instance.last_started_at);
  EXPECT_FALSE(second->instance.last_exit_code || second->instance.last_error);
  EXPECT_EQ(f.store.data().agent_bindings.size(), 1u);

  EXPECT_FALSE(f.store.prepare_agent_launch(ThreadId::random(), AgentKind::Pi{}, false));
}

TEST(StoreInstances, FreshLaunchReplacesTheRecordInPlace) {
  struct Case {
    AgentKind agent;
  } cases[] = {{AgentKind::Pi{}}, {AgentKind::Claude{}}, {AgentKind::Codex{}}};
  for (const Case& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.store.create_agent_instance(f.thread, AgentKind::Custom{"first", {}}));
    const auto old = f.store.prepare_agent_launch(f.thread, c.agent, false)->instance;
    ASSERT_TRUE(f.store.set_instance_provider_ref(old.id, ProviderSessionRef::Codex{"known"}));
    ASSERT_TRUE(f.store.create_agent_instance(f.thread, AgentKind::Custom{"last", {}}));

    const auto fresh = f.store.prepare_agent_launch(f.thread, c.agent, true);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->started_before);
    EXPECT_NE(fresh->instance.id, old.id);
    EXPECT_EQ(fresh->instance.generation, 2u);
    EXPECT_EQ(f.instance(1).id, fresh->instance.id);  // same position
    EXPECT_FALSE(fresh->instance.last_resumed_at);
    if (c.agent.is<AgentKind::Codex>()) {
      EXPECT_TRUE(fresh->instance.provider_ref.is<ProviderSessionRef::PendingIdentity>());
    } else {
      EXPECT_NE(fresh->instance.provider_ref, old.provider_ref);
      EXPECT_FALSE(fresh->instance.provider_ref.is<ProviderSessionRef::Codex>());
    }
  }
}

TEST(StoreInstances, FreshInstanceLaunchKeepsTheIdAndMovesTheEventFiles) {
  Fixture f;
  const auto made = f.store.prepare_agent_launch(f.thread, AgentKind::Pi{}, false)->instance;
  const auto turn_before = f.store.instance_turn_event_path(made.id, made.generation);
  const auto fresh = f.store.prepare_agent_instance_launch(made.id, true);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->instance.id, made.id);
  EXPECT_EQ(fresh->instance.generation, 2u);
  EXPECT_FALSE(fresh->started_before);
  EXPECT_NE(fresh->instance.provider_ref, made.provider_ref);
  EXPECT_NE(f.store.instance_turn_event_path(made.id, 2), turn_before);

  const auto resumed = f.store.prepare_agent_instance_launch(made.id, false);
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(resumed->started_before);
  EXPECT_EQ(resumed->instance.generation, 2u);
  const auto missing = f.store.prepare_agent_instance_launch(AgentInstanceId::random(), false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "project not found");
}

// A wrapped counter would hand the next generation the event files of
// generation 0; refuse instead, and keep everything as it was.
TEST(StoreInstances, RegressionGenerationAtItsMaximumIsNotWrapped) {
  Fixture f;
  const auto made = f.store.prepare_agent_launch(f.thread, AgentKind::Pi{}, false)->instance;
  f.store.data().agent_bindings[0].generation = std::numeric_limits<std::uint64_t>::max();
  ASSERT_TRUE(f.store.save());
  const StoreData before = f.store.data();
  const int writes = f.ops.renames();

  const auto by_thread = f.store.prepare_agent_launch(f.thread, AgentKind::Pi{}, true);
  const auto by_instance = f.store.prepare_agent_instance_launch(made.id, true);
  for (const auto* result : {&by_thread, &by_instance}) {
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().kind(), StoreError::Kind::GenerationExhausted);
    EXPECT_EQ(result->error().message(), "agent generation is at its maximum");
  }
  EXPECT_EQ(f.store.data(), before);
  EXPECT_EQ(f.ops.renames(), writes);

  // Resuming the same generation still works.
  const auto resumed = f.store.prepare_agent_instance_launch(made.id, false);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->instance.generation, std::numeric_limits<std::uint64_t>::max());
}

TEST(StoreInstances, WorkingTurnIsInterruptedByLaunchExitAndClose) {
  using Hint = PersistedTurnHint;
  struct Case {
    Hint before;
    Hint after;
  } cases[] = {{Hint::Working, Hint::Interrupted},
               {Hint::Idle, Hint::Idle},
               {Hint::Finished, Hint::Finished},
               {Hint::Failed, Hint::Failed},
               {Hint::Interrupted, Hint::Interrupted}};
  const std::function<bool(Fixture&, const AgentInstanceId&)> operations[] = {
      [](Fixture& f, const AgentInstanceId& id) {
        return bool(f.store.prepare_agent_instance_launch(id, false));
      },
      [](Fixture& f, const AgentInstanceId& id) {
        return bool(f.store.record_instance_exit(id, 0, std::nullopt));
      },
      [](Fixture& f, const AgentInstanceId& id) { return bool(f.store.set_instance_closed(id)); },
      [](Fixture& f, const AgentInstanceId&) {
        return bool(f.store.record_binding_exit(f.thread, AgentKind::Codex{}, 1, "e"));
      },
      [](Fixture& f, const AgentInstanceId&) {
        return bool(f.store.set_binding_closed(f.thread, AgentKind::Codex{}));
      },
  };
  for (const auto& op : operations) {
    for (const Case& c : cases) {
      Fixture f;
      const auto id = f.store.create_agent_instance(f.thread, AgentKind::Codex{})->id;
      ASSERT_TRUE(f.store.set_instance_turn_hint(id, c.before));
      ASSERT_TRUE(op(f, id));
      EXPECT_EQ(f.instance().last_turn, c.after) << static_cast<int>(c.before);
    }
  }
}

TEST(StoreInstances, ExitAndCloseRecordTheirFields) {
  Fixture f;
  const auto id = f.store.prepare_agent_launch(f.thread, AgentKind::Pi{}, false)->instance.id;
  ASSERT_TRUE(f.store.record_instance_exit(id, -9, "killed"));
  EXPECT_EQ(f.instance().last_exit_code, -9);
  EXPECT_EQ(f.instance().last_error, "killed");
  EXPECT_EQ(f.instance().desired_process, DesiredProcessState::Open);  // exits keep it open
  ASSERT_TRUE(f.store.record_binding_exit(f.thread, AgentKind::Pi{}, std::nullopt, std::nullopt));
  EXPECT_FALSE(f.instance().last_exit_code || f.instance().last_error);
  EXPECT_EQ(f.store.desired_open_bindings().size(), 1u);

  const int before = f.ops.renames();
  ASSERT_TRUE(f.store.set_instance_closed(id));
  ASSERT_TRUE(f.store.set_instance_closed(id));  // already closed: still written
  EXPECT_EQ(f.ops.renames(), before + 2);
  EXPECT_EQ(f.instance().desired_process, DesiredProcessState::Closed);
  EXPECT_TRUE(f.store.desired_open_bindings().empty());

  for (auto result :
       {f.store.record_instance_exit(AgentInstanceId::random(), 0, std::nullopt),
        f.store.set_instance_closed(AgentInstanceId::random()),
        f.store.record_instance_launch_failure(AgentInstanceId::random(), true, "x")}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), StoreError::Kind::NotFound);
  }
}

TEST(StoreInstances, AddressedByThreadAndAgentWithoutAnInstanceWriteNothing) {
  Fixture f;
  ASSERT_TRUE(f.store.create_agent_instance(f.thread, AgentKind::Custom{"c", {"a"}}));
  const int before = f.ops.renames();
  EXPECT_TRUE(f.store.set_binding_closed(f.thread, AgentKind::Custom{"c", {}}));
  EXPECT_TRUE(f.store.record_binding_exit(f.thread, AgentKind::Pi{}, 0, std::nullopt));
  EXPECT_TRUE(f.store.set_binding_closed(ThreadId::random(), AgentKind::Pi{}));
  EXPECT_EQ(f.ops.renames(), before);
}

TEST(StoreInstances, LaunchFailureOfTheFirstLaunchUndoesTheStart) {
  Fixture f;
  const auto first = f.store.prepare_agent_launch(f.thread, AgentKind::Pi{}, false);
  ASSERT_TRUE(f.store.record_instance_launch_failure(first->instance.id, first->started_before,
                                                     "spawn failed"));
  EXPECT_FALSE(f.instance().started_once);
  EXPECT_FALSE(f.instance().last_started_at);
  EXPECT_EQ(f.instance().last_error, "spawn failed");
  EXPECT_EQ(f.instance().desired_process, DesiredProcessState::Open);

  const auto retry = f.store.prepare_agent_launch(f.thread, AgentKind::Pi{}, false);
  EXPECT_FALSE(retry->started_before);
  const auto again = f.store.prepare_agent_launch(f.thread, AgentKind::Pi{}, false);
  ASSERT_TRUE(again->started_before);
  ASSERT_TRUE(f.store.record_instance_launch_failure(again->instance.id, true, "later"));
  EXPECT_TRUE(f.instance().started_once);
  EXPECT_EQ(f.instance().last_started_at, again->instance.last_started_at);
}

TEST(StoreInstances, TurnHintWritesOnlyOnChange) {
  Fixture f;
  const auto id = f.store.create_agent_instance(f.thread, AgentKind::Pi{})->id;
  const int before = f.ops.renames();
  ASSERT_TRUE(f.store.set_instance_turn_hint(id, PersistedTurnHint::Idle));
  EXPECT_EQ(f.ops.renames(), before);
  ASSERT_TRUE(f.store.set_instance_turn_hint(id, PersistedTurnHint::Working));
  EXPECT_EQ(f.instance().last_turn, PersistedTurnHint::Working);  // no interruption here
  EXPECT_EQ(f.ops.renames(), before + 1);
  const auto missing =
      f.store.set_instance_turn_hint(AgentInstanceId::random(), PersistedTurnHint::Failed);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "project not found");
}

TEST(StoreInstances, ProviderReferenceBelongsToOneInstance) {
  Fixture f;
  const auto a = f.store.create_agent_instance(f.thread, AgentKind::Codex{})->id;
  const auto b = f.store.create_agent_instance(f.thread, AgentKind::Codex{})->id;
  ASSERT_TRUE(f.store.record_instance_exit(a, 1, "stale"));
  ASSERT_TRUE(f.store.set_instance_provider_ref(a, ProviderSessionRef::Codex{"conv-1"}));
  EXPECT_EQ(f.instance(0).provider_ref, ProviderSessionRef(ProviderSessionRef::Codex{"conv-1"}));
  EXPECT_FALSE(f.instance(0).last_error);

  const int before = f.ops.renames();
  for (const AgentInstanceId& target : {b, AgentInstanceId::random()}) {
    const auto conflict =
        f.store.set_instance_provider_ref(target, ProviderSessionRef::Codex{"conv-1"});
    ASSERT_FALSE(conflict);
    EXPECT_EQ(conflict.error().message(), "provider session is already bound to another thread");
  }
  EXPECT_EQ(f.ops.renames(), before);
  // Its own current reference again: allowed, and written.
  ASSERT_TRUE(f.store.set_instance_provider_ref(a, ProviderSessionRef::Codex{"conv-1"}));
  EXPECT_EQ(f.ops.renames(), before + 1);
  const auto missing =
      f.store.set_instance_provider_ref(AgentInstanceId::random(), ProviderSessionRef::Codex{"x"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), StoreError::Kind::NotFound);
}

TEST(StoreInstances, CreateAlwaysAppendsAndQueriesKeepListOrder) {
  Fixture f;
  const auto a = f.store.create_agent_instance(f.thread, AgentKind::Pi{});
  const auto b = f.store.create_agent_instance(f.thread, AgentKind::Pi{});
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->id, b->id);
  EXPECT_EQ(a->generation, 1u);
  const auto listed = f.store.agent_bindings_for_thread(f.thread);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, a->id);
  EXPECT_EQ(listed[1].id, b->id);
  EXPECT_TRUE(f.store.agent_bindings_for_thread(ThreadId::random()).empty());
  const auto missing = f.store.create_agent_instance(ThreadId::random(), AgentKind::Pi{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), StoreError::Kind::NotFound);
}

TEST(StoreEventPaths, NamedByIdAndGenerationBesideTheStateFile) {
  Fixture f;
  const AgentInstanceId instance(testing::uuid_of("33333333-3333-4333-8333-333333333333"));
  const ThreadId thread(testing::uuid_of("22222222-2222-4222-8222-222222222222"));
  const auto dir = f.tmp / "provider-events";
  EXPECT_EQ(f.store.instance_turn_event_path(instance, 2),
            dir / "agent-33333333-3333-4333-8333-333333333333-2.turn");
  EXPECT_EQ(f.store.instance_provider_event_path(instance, 2),
            dir / "agent-33333333-3333-4333-8333-333333333333-2.json");
  EXPECT_EQ(f.store.turn_event_path(thread, 18446744073709551615ull),
            dir / "22222222-2222-4222-8222-222222222222-18446744073709551615.turn");
  EXPECT_EQ(f.store.provider_event_path(thread, 1),
            dir / "22222222-2222-4222-8222-222222222222-1.json");
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace morv_store
