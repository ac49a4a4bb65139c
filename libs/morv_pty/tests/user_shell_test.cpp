// Choosing the login shell and its command line.
#include "morv_pty/user_shell.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "morv_testing/temp_dir.hpp"
#include "user_shell_choice.hpp"

namespace morv_pty {
namespace {

namespace fs = std::filesystem;

class ShellChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "adir");
    std::ofstream(dir_ / "zsh") << "#!/bin/sh\n";
    fs::create_symlink(dir_ / "zsh", dir_ / "link");
    fs::create_symlink(dir_ / "missing", dir_ / "dangling");
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  morv_testing::TempDir tmp_{"morv-shell"};
  const fs::path dir_ = tmp_.path();
};

TEST_F(ShellChoice, ShellVariableMustNameARegularFile) {
  struct Case {
    const char* why;
    std::string shell_env;  // "<unset>" for no variable
    const char* account;
    std::string expected;
  };
  const Case cases[] = {
      {"existing file", path("zsh"), "/bin/bash", path("zsh")},
      {"link to a file", path("link"), "/bin/bash", path("link")},
      {"unset: the account's shell", "<unset>", "/bin/bash", "/bin/bash"},
      {"missing file", path("nope"), "/bin/bash", "/bin/bash"},
      {"dangling link", path("dangling"), "/bin/bash", "/bin/bash"},
      {"a directory", path("adir"), "/bin/bash", "/bin/bash"},
      {"empty", "", "/bin/bash", "/bin/bash"},
      {"no account shell either", path("nope"), "", "/bin/sh"},
  };
  for (const Case& c : cases) {
    const char* env = c.shell_env == "<unset>" ? nullptr : c.shell_env.c_str();
    EXPECT_EQ(choose_user_shell(env, c.account, "/bin/sh"), c.expected) << c.why;
  }
}

TEST(LoginShellArgs, FishTakesItsOwnFormEveryOtherShellTheDollarAt) {
  const std::vector<std::string> posix = {"-ilc", "\"$@\"", "morv-agent", "pi", "a b", "'c'"};
  const std::vector<std::string> fish = {"--login", "--interactive", "--command", "$argv",
                                         "pi",      "a b",           "'c'"};
  struct Case {
    const char* shell;
    const std::vector<std::string>& expected;
  };
  const Case cases[] = {
      {"/bin/bash", posix},      {"/usr/local/bin/fish", fish},
      {"/opt/fish.exe", fish},   {"fish", fish},
      {"/usr/bin/fishy", posix}, {"/x/.fish", posix},
      {"/usr/bin/zsh", posix},   {"/x/fish/", fish},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(login_shell_args(c.shell, "pi", {"a b", "'c'"}), c.expected) << c.shell;
  }
}

}  // namespace
}  // namespace morv_pty
