#include "morv_pty/error.hpp"

#include <gtest/gtest.h>

namespace morv_pty {
namespace {

TEST(PtyErrorTest, DisplayDebugAndCause) {
  const auto uuid = morv_core::Uuid::parse("0b8f1f5e-2f2d-4c4e-9a59-0d3c1f1f6a01");
  ASSERT_TRUE(uuid);
  const morv_core::SessionId id(*uuid);
  const auto code = std::make_error_code(std::errc::broken_pipe);
  struct Case {
    PtyError error;
    std::string message;
    std::string debug;
    std::optional<std::string> cause;
  };
  const Case cases[] = {
      {PtyError::pty("cannot run \"x\""),
       "pty: cannot run \"x\"",
       "Pty(\"cannot run \\\"x\\\"\")",
       {}},
      {PtyError::session_not_found(id),
       "session not found: 0b8f1f5e-2f2d-4c4e-9a59-0d3c1f1f6a01",
       "SessionNotFound(0b8f1f5e-2f2d-4c4e-9a59-0d3c1f1f6a01)",
       {}},
      {PtyError::io(code), "io: Broken pipe", "Io(\"Broken pipe\")", "Broken pipe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug(), c.debug);
    EXPECT_EQ(c.error.cause(), c.cause);
  }
  EXPECT_EQ(PtyError::pty("a"), PtyError::pty("a"));
  EXPECT_NE(PtyError::pty("a"), PtyError::pty("b"));
  EXPECT_NE(PtyError::io(code), PtyError::pty("Broken pipe"));
}

}  // namespace
}  // namespace morv_pty
