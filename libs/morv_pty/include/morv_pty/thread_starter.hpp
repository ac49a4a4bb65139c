// Starts the named threads of a terminal session (reader, input writer,
// activity watcher). Tests substitute a starter that refuses, to show that a
// session whose threads cannot start leaves no process behind.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace morv_pty {

class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  // Runs `body` on a new thread named `name` (cut to the 15 bytes Linux
  // allows; a naming failure is ignored). An error is the thread layer's
  // error text.
  virtual std::expected<std::thread, std::string> start(const std::string& name,
                                                        std::function<void()> body) = 0;
};

std::shared_ptr<ThreadStarter> real_thread_starter();

}  // namespace morv_pty
