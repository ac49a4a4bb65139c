#include "morv_core/ids.hpp"

#include <gtest/gtest.h>

#include <type_traits>
#include <unordered_set>

namespace morv_core {
namespace {

static_assert(!std::is_convertible_v<ProjectId, ThreadId>);
static_assert(!std::is_convertible_v<ThreadId, AgentInstanceId>);
static_assert(!std::is_convertible_v<Uuid, SessionId>);

TEST(Ids, RandomIdsAreHyphenatedLowerCaseVersion4) {
  for (int i = 0; i < 50; ++i) {
    const std::string text = ThreadId::random().to_string();
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t pos : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[pos], '-') << text;
    EXPECT_EQ(text[14], '4') << text;  // the 13th hexadecimal digit
    for (char c : text) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  }
}

TEST(Ids, EqualityAndHashUseAllBits) {
  std::array<std::uint8_t, 16> a{};
  std::array<std::uint8_t, 16> b{};
  b[15] = 1;  // differs only in the last byte
  const ProjectId pa{Uuid(a)};
  const ProjectId pb{Uuid(b)};
  EXPECT_NE(pa, pb);
  EXPECT_EQ(pa, ProjectId{Uuid(a)});

  std::unordered_set<ProjectId> set;
  for (int i = 0; i < 200; ++i) set.insert(ProjectId::random());
  set.insert(pa);
  set.insert(pb);
  EXPECT_EQ(set.size(), 202u);
  EXPECT_TRUE(set.contains(pb));
  EXPECT_NE(std::hash<ProjectId>{}(pa), std::hash<ProjectId>{}(pb));
}

TEST(Ids, FormatsAsItsText) {
  const SessionId id = SessionId::random();
  EXPECT_EQ(fmt::format("session {}", id), "session " + id.to_string());
}

}  // namespace
}  // namespace morv_core
