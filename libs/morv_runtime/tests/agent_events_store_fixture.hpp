// A state store in a temporary directory with one directory project and one
// thread, for the tests that read agent events back and learn Codex ids.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "agent_events_support.hpp"
#include "morv_core/model.hpp"
#include "morv_runtime/guarded.hpp"
#include "morv_store/store.hpp"

namespace morv_runtime::event_files_testing {

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "work");
    auto opened = morv_store::Store::open(dir_ / "data" / "state.json");
    ASSERT_TRUE(opened) << opened.error().message();
    store_ = std::make_shared<Guarded<morv_store::Store>>(std::move(*opened));
    auto project = morv_core::Project::make("work", dir_ / "work");
    project.kind = morv_core::ProjectKind::Directory;
    auto locked = store_->lock();
    auto added = locked->add_project(project);
    ASSERT_TRUE(added);
    auto thread = locked->create_directory_thread(added->id, dir_ / "work");
    ASSERT_TRUE(thread);
    thread_ = *thread;
  }

  morv_core::ThreadAgentBinding add_instance(const morv_core::AgentKind& kind) {
    auto made = store_->lock()->create_agent_instance(thread_.id, kind);
    EXPECT_TRUE(made);
    return *made;
  }

  morv_core::ThreadAgentBinding instance(const morv_core::AgentInstanceId& id) {
    for (const auto& binding : store_->lock()->data().agent_bindings) {
      if (binding.id == id) return binding;
    }
    ADD_FAILURE() << "no instance " << id.to_string();
    return {};
  }

  std::filesystem::path turn_file(const morv_core::ThreadAgentBinding& b) {
    return store_->lock()->instance_turn_event_path(b.id, b.generation);
  }
  std::filesystem::path provider_file(const morv_core::ThreadAgentBinding& b) {
    return store_->lock()->instance_provider_event_path(b.id, b.generation);
  }

  // The state file's inode: every save renames a new file into place.
  ino_t state_inode() {
    struct stat info {};
    ::stat((dir_ / "data" / "state.json").c_str(), &info);
    return info.st_ino;
  }

  TempDir dir_;
  std::shared_ptr<Guarded<morv_store::Store>> store_;
  morv_core::AgentThread thread_;
};

}  // namespace morv_runtime::event_files_testing
