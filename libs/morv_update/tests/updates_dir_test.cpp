// Where the updates directory is on Linux.
#include "morv_update/updates_dir.hpp"

#include <gtest/gtest.h>

#include "morv_testing/scoped_env.hpp"
#include "updates_dir_choice.hpp"

namespace morv_update {
namespace {

TEST(UpdatesDirTest, PlacementRule) {
  struct Row {
    const char* xdg;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> dir;
    const char* why;
  };
  const Row rows[] = {
      {"/data", "/home/a", "/data/morv/updates", "an absolute XDG_DATA_HOME wins"},
      {"data", "/home/a", "/home/a/.local/share/morv/updates", "a relative one is ignored"},
      {"", "/home/a", "/home/a/.local/share/morv/updates", "an empty one too"},
      {"/data", std::nullopt, "/data/morv/updates", "XDG_DATA_HOME needs no home"},
      {nullptr, std::nullopt, std::nullopt, "no home at all"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(choose_linux_updates_dir(row.xdg, row.home), row.dir) << row.why;
  }
}

TEST(UpdatesDirTest, ReadsTheEnvironment) {
  morv_testing::ScopedEnv env;
  env.set("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(default_updates_dir().value(), "/xdg/morv/updates");
  env.unset("XDG_DATA_HOME");
  env.set("HOME", "/home/tester");
  EXPECT_EQ(default_updates_dir().value(), "/home/tester/.local/share/morv/updates");
  EXPECT_EQ(status_file_path("/u"), "/u/transactions/current.json");
}

}  // namespace
}  // namespace morv_update
