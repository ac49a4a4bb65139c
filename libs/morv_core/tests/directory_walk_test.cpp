#include "morv_core/directory_walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "morv_testing/temp_dir.hpp"

namespace morv_core {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryWalk, FollowsLinksButEntersEachDirectoryOnce) {
  morv_testing::TempDir tmp;
  const fs::path root = tmp.path() / "root";
  fs::create_directories(root / "a" / "b");
  std::ofstream(root / "a" / "b" / "deep.txt") << "x";
  std::ofstream(root / "top.txt") << "x";
  fs::create_directory_symlink(root, root / "a" / "b" / "back-to-root");  // a cycle
  fs::create_symlink(root / "missing", root / "dangling");
  fs::create_directories(tmp.path() / "outside");
  std::ofstream(tmp.path() / "outside" / "linked.txt") << "x";
  fs::create_directory_symlink(tmp.path() / "outside", root / "outside-link");

  std::vector<std::string> names;
  EXPECT_FALSE(walk_files(root, [&](const fs::path&, std::string_view name) {
    names.emplace_back(name);
    return false;
  }));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dangling", "deep.txt", "linked.txt", "top.txt"}));
}

TEST(DirectoryWalk, StopsAtTheFirstHitAndSkipsWhatItCannotRead) {
  morv_testing::TempDir tmp;
  fs::create_directories(tmp.path() / "d");
  std::ofstream(tmp.path() / "d" / "one") << "x";
  std::ofstream(tmp.path() / "d" / "two") << "x";
  int visits = 0;
  EXPECT_TRUE(walk_files(tmp.path(), [&](const fs::path&, std::string_view) {
    ++visits;
    return true;
  }));
  EXPECT_EQ(visits, 1);
  EXPECT_FALSE(
      walk_files(tmp.path() / "absent", [](const fs::path&, std::string_view) { return true; }));
}

}  // namespace
}  // namespace morv_core
