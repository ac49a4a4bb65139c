#include "morv_core/thread_starter.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

namespace morv_core {
namespace {

TEST(ThreadStarter, NamesTheThreadCutTo15Bytes) {
  std::string seen;
  auto thread = real_thread_starter()->start("morv-codex-session-0123", [&seen] {
    char name[64] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    seen = name;
  });
  ASSERT_TRUE(thread);
  thread->join();
  EXPECT_EQ(seen, "morv-codex-sess");
}

}  // namespace
}  // namespace morv_core
