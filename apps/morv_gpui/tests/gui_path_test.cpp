// The environment step of start-up: which login-shell records are imported
// (through stand-in shells) and how PATH is completed.
#include "app/gui_path.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "platform/desktop_deps.hpp"

namespace morv_native {
namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

TEST(LoginEnvironment, ImportsOnlyUsableRecords) {
  using namespace std::string_literals;
  const std::string output =
      "FOO=a=b\0TERM=dumb\0PWD=/tmp\0=empty\0NOEQUALS\0\0SHLVL=3\0"
      "BAD=\xff\0OLDPWD=/\0_=/usr/bin/env\0TERM_PROGRAM=x\0"
      "TERM_PROGRAM_VERSION=1\0LANG=C.UTF-8\0"s;
  EXPECT_EQ(importable_env_records(output), (Records{{"FOO", "a=b"}, {"LANG", "C.UTF-8"}}));
}

TEST(LoginEnvironment, RunsTheShellAsALoginShellAndSetsWhatItPrints) {
  morv_testing::TempDir dir;
  const std::filesystem::path shell = dir.path() / "fake-shell";
  const std::filesystem::path args = dir.path() / "args";
  {
    std::ofstream out(shell);
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args.string() << "'\n"
        << "printf 'MORV_T_A=1\\0TERM=dumb\\0MORV_T_B=x y\\0'\n";
  }
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  morv_testing::ScopedEnv env;
  env.unset("MORV_T_A");
  env.set("MORV_T_B", "old");
  env.set("TERM", "xterm");
  DesktopDeps deps;
  std::filesystem::path login_shell = shell;
  deps.login_shell = [&] { return login_shell.string(); };
  set_login_environment(read_login_environment(deps));
  EXPECT_STREQ(std::getenv("MORV_T_A"), "1");
  EXPECT_STREQ(std::getenv("MORV_T_B"), "x y") << "a later value replaces the earlier one";
  EXPECT_STREQ(std::getenv("TERM"), "xterm");
  std::ifstream in(args);
  std::string a1, a2;
  std::getline(in, a1);
  std::getline(in, a2);
  EXPECT_EQ(a1, "-ilc");
  EXPECT_EQ(a2, "/usr/bin/env -0");

  // A failing shell changes nothing, even after printing records.
  {
    std::ofstream out(shell);
    out << "#!/bin/sh\nprintf 'MORV_T_A=2\\0'\nexit 1\n";
  }
  set_login_environment(read_login_environment(deps));
  EXPECT_STREQ(std::getenv("MORV_T_A"), "1");
  login_shell = dir.path() / "missing";
  set_login_environment(read_login_environment(deps));
}

TEST(PathCompletion, MissingCandidatesGoInFrontAndSystemDirectoriesAtTheEnd) {
  const auto candidates = path_candidates(std::filesystem::path("/Users/u"));
  struct Case {
    const char* why;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"a plain PATH", "/usr/bin:/bin",
       "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/local/sbin:/Users/u/.local/bin:"
       "/Users/u/.cargo/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
      {"a present candidate keeps its place; empty pieces go", "/usr/local/bin::/x",
       "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/sbin:/Users/u/.local/bin:/Users/u/.cargo/"
       "bin:"
       "/usr/local/bin:/x:/usr/bin:/bin:/usr/sbin:/sbin"},
      {"an empty PATH", "",
       "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/local/sbin:/Users/u/.local/bin:"
       "/Users/u/.cargo/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
      {"old duplicates stay", "/sbin:/a:/a",
       "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/local/sbin:/Users/u/.local/bin:"
       "/Users/u/.cargo/bin:/sbin:/a:/a:/usr/bin:/bin:/usr/sbin"},
  };
  for (const Case& c : cases) EXPECT_EQ(complete_path(c.path, candidates), c.expected) << c.why;
  EXPECT_EQ(path_candidates(std::nullopt).size(), 4u) << "without HOME only the system candidates";
}

TEST(PathCompletion, NodeVersionsAreAddedNewestNameFirstAfterTheUserDirectories) {
  morv_testing::TempDir home;
  for (const char* v : {"v18.19.1", "v20.0.0", "v9.1.0"}) {
    std::filesystem::create_directories(home.path() / ".nvm/versions/node" / v / "bin");
  }
  std::filesystem::create_directories(home.path() / ".nvm/versions/node/v1.0.0");  // no bin
  const auto candidates = path_candidates(home.path());
  ASSERT_EQ(candidates.size(), 9u);
  EXPECT_EQ(candidates[5], home.path() / ".cargo/bin");
  EXPECT_EQ(candidates[6], home.path() / ".nvm/versions/node/v9.1.0/bin");
  EXPECT_EQ(candidates[7], home.path() / ".nvm/versions/node/v20.0.0/bin");
  EXPECT_EQ(candidates[8], home.path() / ".nvm/versions/node/v18.19.1/bin");
}

}  // namespace
}  // namespace morv_native
