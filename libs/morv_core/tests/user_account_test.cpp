#include "morv_core/user_account.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace morv_core {
namespace {

TEST(UserAccount, HomeFromTheVariableElseTheUserDatabase) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const std::filesystem::path database_home = account->pw_dir;
  EXPECT_EQ(home_directory("/custom/home"), std::filesystem::path("/custom/home"));
  EXPECT_EQ(home_directory(""), database_home) << "an empty HOME counts as unset";
  EXPECT_EQ(home_directory(std::nullopt), database_home);
  const auto entry = current_account();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->shell, account->pw_shell);
}

}  // namespace
}  // namespace morv_core
