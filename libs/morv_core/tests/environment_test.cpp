#include "morv_core/environment.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "morv_testing/temp_dir.hpp"

namespace morv_core {
namespace {

namespace fs = std::filesystem;

TEST(Environment, OverlayKeepsOrderAndLetsTheLastWin) {
  struct Case {
    const char* name;
    std::vector<std::string> base;
    EnvOverlay overlay;
    std::vector<std::string> result;
  };
  const Case cases[] = {
      {"replaced in place, new names follow",
       {"A=1", "B=2", "C=3"},
       {{"D", "4"}, {"B", "x"}},
       {"A=1", "B=x", "C=3", "D=4"}},
      {"a later overlay entry of the same name wins", {}, {{"A", "1"}, {"A", "2"}}, {"A=2"}},
      {"entries without '=' are dropped", {"JUNK", "A=1"}, {}, {"A=1"}},
      {"a repeated inherited name keeps its later value", {"A=1", "A=2"}, {}, {"A=2"}},
      {"values may hold '=' and be empty", {"A=x=y"}, {{"B", ""}}, {"A=x=y", "B="}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlay_environment(c.base, c.overlay), c.result) << c.name;
  }
}

// A variable set for this process alone is seen here but not by children;
// one the process already had is left as it was and still inherited.
TEST(Environment, ProcessOnlySettingsStayOutOfChildren) {
  ASSERT_EQ(::setenv("MORV_TEST_ALREADY_SET", "user", 1), 0);
  ::unsetenv("MORV_TEST_PROCESS_ONLY");
  struct Case {
    const char* name;
    const char* value_seen;
    std::optional<std::string_view> value_inherited;
  };
  const Case cases[] = {
      {"MORV_TEST_PROCESS_ONLY", "ours", std::nullopt},
      {"MORV_TEST_ALREADY_SET", "user", "user"},
  };
  for (const Case& c : cases) {
    set_for_this_process(c.name, "ours");
    const char* seen = std::getenv(c.name);
    ASSERT_NE(seen, nullptr) << c.name;
    EXPECT_STREQ(seen, c.value_seen) << c.name;
    const std::vector<std::string> inherited = current_environment();
    EXPECT_EQ(environment_entry(inherited, c.name), c.value_inherited) << c.name;
  }
  ::unsetenv("MORV_TEST_ALREADY_SET");
}

TEST(Environment, EntryLookupMatchesWholeNames) {
  const std::vector<std::string> env = {"PATHX=wrong", "PATH=/bin", "EMPTY="};
  EXPECT_EQ(environment_entry(env, "PATH"), "/bin");
  EXPECT_EQ(environment_entry(env, "EMPTY"), "");
  EXPECT_EQ(environment_entry(env, "PAT"), std::nullopt);
  std::vector<std::string> changed = env;
  remove_environment_entry(changed, "PATHX");
  set_environment_entry(changed, "EMPTY", "full");
  EXPECT_EQ(changed, (std::vector<std::string>{"PATH=/bin", "EMPTY=full"}));
}

class FindProgram : public ::testing::Test {
 protected:
  fs::path put(const fs::path& dir, const std::string& name, mode_t mode) {
    fs::create_directories(dir);
    std::ofstream(dir / name) << "#!/bin/sh\n";
    ::chmod((dir / name).c_str(), mode);
    return dir / name;
  }
  morv_testing::TempDir tmp_;
};

TEST_F(FindProgram, SearchesInOrderAndSkipsWhatCannotRun) {
  const fs::path a = tmp_.path() / "a";
  const fs::path b = tmp_.path() / "b";
  put(a, "plain", 0644);
  const fs::path exec_b = put(b, "plain", 0755);
  put(a, "tool", 0755);
  put(b, "tool", 0755);
  fs::create_directories(a / "dir-named");
  put(b, "dir-named", 0755);
  put(a, "only-plain", 0644);
  const std::string path = a.string() + ":" + b.string();

  EXPECT_EQ(find_program("tool", path), (a / "tool").string()) << "the first match wins";
  EXPECT_EQ(find_program("plain", path), exec_b.string()) << "unexecutable files are skipped";
  EXPECT_EQ(find_program("dir-named", path), (b / "dir-named").string())
      << "a directory is not a program";
  EXPECT_EQ(find_program("only-plain", path), std::unexpected(EACCES));
  EXPECT_EQ(find_program("missing", path), std::unexpected(ENOENT));
  EXPECT_EQ(find_program("", path), std::unexpected(ENOENT));
  EXPECT_EQ(find_program("./x/y", path), "./x/y") << "a path is used as given";
}

// A child that changes directory before exec must run the program this
// process found, not one of the same name in its new directory.
TEST_F(FindProgram, RelativeDirectoriesBecomeAbsolute) {
  put(tmp_.path() / "rel", "tool", 0755);
  put(tmp_.path(), "here", 0755);
  const fs::path before = fs::current_path();
  fs::current_path(tmp_.path());
  const auto relative = find_program("tool", "rel");
  const auto empty_entry = find_program("here", "/nonexistent::");
  fs::current_path(before);
  EXPECT_EQ(relative, (tmp_.path() / "rel" / "tool").string());
  EXPECT_EQ(empty_entry, (tmp_.path() / "here").string());
}

}  // namespace
}  // namespace morv_core
