// The session's writer over a pipe standing in for the terminal: input
// leaves on the caller's thread when nothing is ahead of it, and waits for
// the writer thread, in order, when the terminal is full.
#include "input_queue.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "morv_core/pipe.hpp"
#include "morv_testing/eventually.hpp"

namespace morv_pty {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(morv_core::open_pipe(fds, /*nonblocking=*/true), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string drain() {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    return out;
  }
  int fds[2] = {-1, -1};
};

TEST(InputQueue, WritesAtOnceWhenNothingIsAheadAndQueuesInOrderWhenFull) {
  Pipe terminal;
  WakePipe wake;
  InputQueue queue(terminal.fds[1], wake);

  // No writer thread runs: the bytes can only have left on this thread.
  ASSERT_TRUE(queue.push("key"));
  EXPECT_EQ(terminal.drain(), "key");
  EXPECT_EQ(queue.pending_bytes(), 0u);

  std::string filler;
  for (char c = 0; ::write(terminal.fds[1], &c, 1) == 1;
       c = static_cast<char>('a' + filler.size() % 26))
    filler += c;
  ASSERT_TRUE(queue.push("abc"));
  ASSERT_TRUE(queue.push("de"));
  EXPECT_EQ(queue.pending_bytes(), 5u) << "a full terminal leaves them to the writer";

  std::thread writer([&] { queue.run(); });
  std::string received;
  EXPECT_TRUE(morv_testing::eventually([&] {
    received += terminal.drain();
    return received.size() >= filler.size() + 5;
  }));
  EXPECT_EQ(received, filler + "abcde");
  queue.stop();
  wake.signal();
  writer.join();
}

}  // namespace
}  // namespace morv_pty
