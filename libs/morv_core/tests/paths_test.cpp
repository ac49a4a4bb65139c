#include "morv_core/paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "morv_testing/temp_dir.hpp"

namespace morv_core {
namespace {

namespace fs = std::filesystem;

TEST(ComparePaths, ComponentRules) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    const char* why;
  };
  const Case cases[] = {
      {"/a/b", "/a//b", true, "repeated separators do not count"},
      {"/a/b/", "/a/b", true, "trailing separator does not count"},
      {"/a/./b", "/a/b", true, "inner dot does not count"},
      {"./a", "a", false, "a leading dot counts"},
      {"/a/../b", "/b", false, "dot-dot is an ordinary component"},
      {"/A", "/a", false, "case matters"},
      {"a/b", "/a/b", false, "relative and absolute differ"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexically_equal_paths(c.a, c.b), c.equal) << c.why;
}

TEST(ComparePaths, OrdersByComponentThenLength) {
  // Byte order of whole strings would put "a-b" before "a/b"; by components
  // "a" < "a-b", so "a/b" comes first.
  EXPECT_EQ(compare_paths("a/b", "a-b"), std::strong_ordering::less);
  EXPECT_EQ(compare_paths("a", "a/b"), std::strong_ordering::less);
  EXPECT_EQ(compare_paths("b", "a/z"), std::strong_ordering::greater);
}

class PathsEqualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "dir");
    fs::create_directory_symlink(root_ / "dir", root_ / "link");
  }
  morv_testing::TempDir tmp_{"morv-paths"};
  const fs::path& root_ = tmp_.path();
};

TEST_F(PathsEqualTest, CanonicalisesWhenBothExist) {
  EXPECT_TRUE(paths_equal(root_ / "dir", root_ / "link"));
  EXPECT_TRUE(paths_equal((root_ / "dir").string() + "/", root_ / "dir"));
  EXPECT_TRUE(paths_equal(root_ / "dir" / ".." / "dir", root_ / "dir"));
}

TEST_F(PathsEqualTest, ComparesUnchangedWhenEitherIsMissing) {
  EXPECT_TRUE(paths_equal(root_ / "gone//x", root_ / "gone" / "x"));
  EXPECT_FALSE(paths_equal(root_ / "gone" / ".." / "dir", root_ / "dir"));
  EXPECT_FALSE(paths_equal(root_ / "link", root_ / "missing"));
}

TEST_F(PathsEqualTest, MissingPathsBeyondALinkAreComparedAsWritten) {
  EXPECT_TRUE(paths_equal(root_ / "gone//x/", root_ / "gone" / "." / "x"));
  EXPECT_FALSE(paths_equal(root_ / "link" / "gone", root_ / "dir" / "gone"))
      << "a deleted directory is compared as written";
  EXPECT_FALSE(paths_equal(root_ / "Dir", root_ / "dir"));
}

}  // namespace
}  // namespace morv_core
