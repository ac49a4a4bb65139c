// A broadcast channel: every value sent reaches each receiver subscribed at
// that moment. Each receiver has a bounded queue; when it falls behind by
// more than the capacity the oldest values are dropped for it (and counted),
// so a send never waits. Sending with no receiver simply drops the value.
// All members are thread-safe; the channel's own mutexes are leaves (no
// other lock is taken while they are held).
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace morv_runtime {

template <class T>
class BroadcastReceiver;

template <class T>
class BroadcastSender {
 public:
  explicit BroadcastSender(std::size_t capacity) : shared_(std::make_shared<Shared>(capacity)) {}

  // Delivers a copy to every live receiver; returns how many got it.
  std::size_t send(const T& value) const {
    std::vector<std::shared_ptr<Queue>> queues;
    {
      std::lock_guard lock(shared_->mutex);
      std::erase_if(shared_->queues, [](const auto& weak) { return weak.expired(); });
      for (const auto& weak : shared_->queues) {
        if (auto queue = weak.lock()) queues.push_back(std::move(queue));
      }
    }
    for (const auto& queue : queues) queue->push(value, shared_->capacity);
    return queues.size();
  }

  BroadcastReceiver<T> subscribe() const {
    auto queue = std::make_shared<Queue>();
    std::lock_guard lock(shared_->mutex);
    shared_->queues.push_back(queue);
    return BroadcastReceiver<T>(std::move(queue));
  }

  std::size_t capacity() const { return shared_->capacity; }

 private:
  friend class BroadcastReceiver<T>;

  struct Queue {
    std::mutex mutex;
    std::deque<T> values;  // guarded by mutex
    std::size_t lagged = 0;

    void push(const T& value, std::size_t capacity) {
      std::lock_guard lock(mutex);
      if (values.size() == capacity) {
        values.pop_front();
        ++lagged;
      }
      values.push_back(value);
    }
  };

  struct Shared {
    explicit Shared(std::size_t cap) : capacity(std::max<std::size_t>(cap, 1)) {}
    const std::size_t capacity;
    std::mutex mutex;
    std::vector<std::weak_ptr<Queue>> queues;  // guarded by mutex
  };

  std::shared_ptr<Shared> shared_;
};

template <class T>
class BroadcastReceiver {
 public:
  // The oldest value not yet received, or none when the queue is empty.
  std::optional<T> try_recv() {
    std::lock_guard lock(queue_->mutex);
    if (queue_->values.empty()) return std::nullopt;
    T value = std::move(queue_->values.front());
    queue_->values.pop_front();
    return value;
  }

  // Everything queued, oldest first.
  std::vector<T> drain() {
    std::lock_guard lock(queue_->mutex);
    std::vector<T> out(std::make_move_iterator(queue_->values.begin()),
                       std::make_move_iterator(queue_->values.end()));
    queue_->values.clear();
    return out;
  }

  // How many values were dropped because this receiver fell behind.
  std::size_t lagged() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->lagged;
  }

 private:
  friend class BroadcastSender<T>;
  using Queue = typename BroadcastSender<T>::Queue;
  explicit BroadcastReceiver(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<Queue> queue_;
};

}  // namespace morv_runtime
