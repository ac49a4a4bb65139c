// A child keeps only its standard descriptors, whatever this process holds
// without close-on-exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "morv_core/process.hpp"

namespace morv_core {
namespace {

class InheritableDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    // Descriptor 3 from a plain open, and a pipe's ends moved up to 251 and
    // 252: none of them close-on-exec.
    const int file = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    if (file != 3) {
      ASSERT_EQ(::dup2(file, 3), 3);
      ::close(file);
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::dup2(fds[0], 251), 251);
    ASSERT_EQ(::dup2(fds[1], 252), 252);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void TearDown() override {
    ::close(3);
    ::close(251);
    ::close(252);
  }
};

TEST_F(InheritableDescriptors, NeverReachTheChild) {
  // `ls` opens the listed directory itself: with nothing leaked that is
  // descriptor 3.
  ProcessRequest listing;
  listing.program = "ls";
  listing.args = {"-1", "/proc/self/fd"};
  auto result = run_captured(real_process_runner(), listing);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_bytes, "0\n1\n2\n3\n");

  // A started child that outlives us must not hold the pipe's write end:
  // the reader sees end of file at once.
  ProcessRequest sleeper;
  sleeper.program = "sleep";
  sleeper.args = {"30"};
  sleeper.stdout_to = sleeper.stderr_to = Output::Null;
  auto started = real_process_runner().start(sleeper);
  ASSERT_TRUE(started);
  ::close(252);
  ASSERT_EQ(::fcntl(251, F_SETFL, O_NONBLOCK), 0);
  char byte = 0;
  const ssize_t n = ::read(251, &byte, 1);
  ::kill((*started)->pid(), SIGKILL);
  (void)(*started)->wait();
  EXPECT_EQ(n, 0) << "a writer is still open";
}

}  // namespace
}  // namespace morv_core
