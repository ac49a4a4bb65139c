#include "morv_git/error.hpp"

#include <gtest/gtest.h>

namespace morv_git {
namespace {

TEST(GitErrorTest, DisplayAndDebugForms) {
  struct Case {
    GitError error;
    std::string message;
    std::string debug;
  };
  const Case cases[] = {
      {GitError::git_not_found(), "git not found on PATH", "GitNotFound"},
      {GitError::not_a_repo("/x"), "not a git repository: /x", "NotARepo(\"/x\")"},
      {GitError::command_failed(128, "fatal: bad \"ref\""), "git failed (128): fatal: bad \"ref\"",
       "CommandFailed { status: 128, stderr: \"fatal: bad \\\"ref\\\"\" }"},
      {GitError::command_failed(-1, ""),
       "git failed (-1): ", "CommandFailed { status: -1, stderr: \"\" }"},
      {GitError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "io: No such file or directory", "Io(\"No such file or directory\")"},
      // A detail replaces the code's own text, so a failure can name its path.
      {GitError::io(std::make_error_code(std::errc::invalid_argument), "not a regular file: /w/f"),
       "io: not a regular file: /w/f", "Io(\"not a regular file: /w/f\")"},
      {GitError::other("path already exists: /x"), "path already exists: /x",
       "Other(\"path already exists: /x\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(GitErrorTest, OnlyIoCarriesACause) {
  const auto code = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(GitError::io(code).code(), code);
  EXPECT_EQ(GitError::io(code).cause(), "Permission denied");
  EXPECT_EQ(GitError::io(code, "not a regular file: /w/f").cause(), "Permission denied")
      << "the cause is the system's error, not the detail";
  for (const GitError& error : {GitError::git_not_found(), GitError::command_failed(1, "x"),
                                GitError::other("x"), GitError::not_a_repo("x")}) {
    EXPECT_EQ(error.code(), std::error_code()) << error.debug();
    EXPECT_EQ(error.cause(), std::nullopt) << error.debug();
  }
}

}  // namespace
}  // namespace morv_git
