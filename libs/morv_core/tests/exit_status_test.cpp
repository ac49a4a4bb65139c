#include "morv_core/exit_status.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace morv_core {
namespace {

TEST(ExitStatusText, PlatformTextForms) {
  struct Case {
    int raw;
    std::string text;
    bool success;
  };
  const std::vector<Case> cases = {
      {0, "exit status: 0", true},
      {3 << 8, "exit status: 3", false},
      {SIGKILL, "signal: 9 (SIGKILL)", false},
      {SIGINT, "signal: 2 (SIGINT)", false},
      {SIGSEGV | 0x80, "signal: 11 (SIGSEGV) (core dumped)", false},
  };
  for (const Case& c : cases) {
    ExitStatus status{c.raw};
    EXPECT_EQ(status.describe(), c.text);
    EXPECT_EQ(status.success(), c.success) << c.text;
  }
}

TEST(ExitStatusText, CodesSignalsAndTheShellConvention) {
  struct Case {
    ExitStatus status;
    std::optional<int> code;
    std::optional<int> signal;
    int code_or_signal;
  };
  const Case cases[] = {
      {ExitStatus::exited(0), 0, {}, 0},
      {ExitStatus::exited(255), 255, {}, 255},
      {ExitStatus::killed_by(SIGTERM), {}, SIGTERM, 128 + SIGTERM},
      {ExitStatus::killed_by(SIGABRT, true), {}, SIGABRT, 128 + SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.describe());
    EXPECT_EQ(c.status.code(), c.code);
    EXPECT_EQ(c.status.signal(), c.signal);
    EXPECT_EQ(c.status.code_or_signal(), c.code_or_signal);
  }
  EXPECT_EQ(ExitStatus::killed_by(SIGABRT, true).describe(), "signal: 6 (SIGABRT) (core dumped)");
}

}  // namespace
}  // namespace morv_core
