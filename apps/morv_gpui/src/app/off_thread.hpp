// A value that start-up makes on a thread of its own while the main thread
// goes on (the icon's pixels while the login shell runs; the store and the
// runtime while the window's drawing context is made), started through the
// desktop's thread starter. Made on the calling thread instead when no
// thread starts, so a missing thread costs time only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "morv_core/thread_starter.hpp"

namespace morv_native {

template <typename T>
class OffThread {
 public:
  OffThread(morv_core::ThreadStarter& threads, const std::string& name, std::function<T()> make) {
    auto started = threads.start(name, [this, make] { value_ = make(); });
    if (started) {
      thread_ = std::move(*started);
    } else {
      value_ = make();
    }
  }
  ~OffThread() {
    if (thread_.joinable()) thread_.join();
  }
  OffThread(const OffThread&) = delete;
  OffThread& operator=(const OffThread&) = delete;

  // Waits for the value and hands it over; once.
  T take() {
    if (thread_.joinable()) thread_.join();
    T value = std::move(*value_);
    value_.reset();
    return value;
  }

 private:
  std::optional<T> value_;
  std::thread thread_;
};

}  // namespace morv_native
