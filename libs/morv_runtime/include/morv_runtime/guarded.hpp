// A value together with the one mutex that guards it. `lock()` hands out a
// guard through which alone the value is reached, so no field of the runtime
// can be touched without its lock. The mutexes are plain and not reentrant.
// The guard that may write is counted (`writes`), so a reader that saw the
// value at one count knows it unchanged while the count stays: a frame that
// finds nothing new need not take the locks and compare.
#pragma once

#include <atomic>
#include <cstdint>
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

  // Counted before the lock is taken: a count read before a look under the
  // lock is never newer than what the look saw.
  Locked<T> lock() {
    writes_.fetch_add(1);
    return Locked<T>(std::unique_lock(mutex_), value_);
  }
  Locked<const T> lock() const { return Locked<const T>(std::unique_lock(mutex_), value_); }

  // How many guards that may write were handed out; thread-safe.
  std::uint64_t writes() const { return writes_.load(); }

 private:
  mutable std::mutex mutex_;
  T value_;
  std::atomic<std::uint64_t> writes_{0};
};

}  // namespace morv_runtime
