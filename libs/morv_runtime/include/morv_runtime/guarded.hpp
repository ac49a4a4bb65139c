// A value together with the one mutex that guards it. `lock()` hands out a
// guard through which alone the value is reached, so no field of the runtime
// can be touched without its lock. The mutexes are plain and not reentrant.
#pragma once

#include <mutex>
#include <utility>

namespace morv_runtime {

template <class T>
class Locked {
 public:
  Locked(std::unique_lock<std::mutex> lock, T& value) : lock_(std::move(lock)), value_(&value) {}
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  std::unique_lock<std::mutex> lock_;
  T* value_;
};

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  Locked<T> lock() { return Locked<T>(std::unique_lock(mutex_), value_); }
  Locked<const T> lock() const { return Locked<const T>(std::unique_lock(mutex_), value_); }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace morv_runtime
