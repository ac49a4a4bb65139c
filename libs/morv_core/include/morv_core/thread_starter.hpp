// Starts Morv's named threads (terminal readers and writers, activity and
// Codex watchers). The name is cut to the 15 bytes Linux keeps; a naming
// failure is ignored. Tests substitute a starter that refuses, to show that
// a caller whose thread cannot start leaves nothing behind.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace morv_core {

class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  // Runs `body` on a new thread named `name`. An error is the thread
  // layer's error text.
  virtual std::expected<std::thread, std::string> start(const std::string& name,
                                                        std::function<void()> body) = 0;
};

std::shared_ptr<ThreadStarter> real_thread_starter();

// Names the calling thread, cut to 15 bytes.
void name_current_thread(const std::string& name);

}  // namespace morv_core
