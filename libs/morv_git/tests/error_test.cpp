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
    EXPECT_EQ(c.error.debug_string(), c.debug);
  }
}

TEST(GitErrorTest, OnlyIoCarriesASource) {
  const auto code = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(GitError::io(code).source(), code);
  EXPECT_EQ(GitError::git_not_found().source(), std::nullopt);
  EXPECT_EQ(GitError::command_failed(1, "x").source(), std::nullopt);
  EXPECT_EQ(GitError::other("x").source(), std::nullopt);
  EXPECT_EQ(GitError::not_a_repo("x").source(), std::nullopt);
}

}  // namespace
}  // namespace morv_git
