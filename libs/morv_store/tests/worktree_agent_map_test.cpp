#include <gtest/gtest.h>

#include "morv_store/store_data.hpp"

namespace morv_store {
namespace {

using morv_core::AgentKind;

// Positions shift when entries go; look-ups must follow them.
TEST(WorktreeAgentMap, LookUpsStayRightAfterEntriesAreRemoved) {
  WorktreeAgentMap map;
  map.insert("/a", AgentKind::Pi{});
  map.insert("/b/", AgentKind::Codex{});
  map.insert("/c", AgentKind::Claude{});
  map.insert("/b", AgentKind::Claude{});  // the same path: keeps "/b/"
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.entries()[1].first, "/b/");

  const auto removed = map.extract_if([](const auto& e) { return e.first == "/a"; });
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(map.find("/a"), nullptr);
  ASSERT_NE(map.find("//b"), nullptr);
  EXPECT_EQ(*map.find("//b"), AgentKind(AgentKind::Claude{}));
  ASSERT_NE(map.find("/c/."), nullptr);
  EXPECT_EQ(*map.find("/c/."), AgentKind(AgentKind::Claude{}));
  map.insert("/a", AgentKind::Codex{});
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(*map.find("/a"), AgentKind(AgentKind::Codex{}));
}

// Components are compared whole: no two different component lists may meet
// in the index.
TEST(WorktreeAgentMap, DifferentComponentListsStayApart) {
  WorktreeAgentMap map;
  for (const char* path : {"/ab/c", "/a/bc", "/a/b/c", "a/b", "./a/b", "/a/b", "/a/../b"}) {
    map.insert(path, AgentKind::Pi{});
  }
  EXPECT_EQ(map.size(), 7u);
  EXPECT_EQ(map.find("/a/b/c/d"), nullptr);
}

}  // namespace
}  // namespace morv_store
