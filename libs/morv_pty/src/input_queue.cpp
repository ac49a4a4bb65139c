// The writer thread and its wake-up pipe.
#include "input_queue.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "morv_core/pipe.hpp"

namespace morv_pty {

WakePipe::WakePipe() {
  int fds[2];
  if (morv_core::open_pipe(fds, /*nonblocking=*/true) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
}

WakePipe::~WakePipe() {
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

void WakePipe::signal() {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(write_fd_, &byte, 1);
}

std::expected<void, std::error_code> InputQueue::push(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(failure_);
  if (bytes.empty()) return {};
  if (queue_.empty() && !writing_ && !stopping_) {
    // Nothing can come before these bytes; what the terminal does not take
    // now is left to the writer.
    for (;;) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        if (bytes.empty()) return {};
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  queue_.emplace_back(bytes);
  queued_bytes_ += bytes.size();
  cv_.notify_one();
  return {};
}

void InputQueue::stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  stop_requested_.store(true, std::memory_order_release);
  cv_.notify_one();
}

std::size_t InputQueue::pending_bytes() const {
  std::lock_guard lock(mutex_);
  return queued_bytes_;
}

void InputQueue::run() {
  for (;;) {
    std::string bytes;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      bytes = std::move(queue_.front());
      queue_.pop_front();
      writing_ = true;
    }
    const int result = write_all(bytes);
    if (result < 0) return;
    std::lock_guard lock(mutex_);
    writing_ = false;
    queued_bytes_ -= bytes.size();
    if (result > 0) {
      failure_ = std::error_code(result, std::generic_category());
      queue_.clear();
      queued_bytes_ = 0;
    }
  }
}

int InputQueue::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stop_requested_.load(std::memory_order_acquire)) return -1;
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_.read_fd(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return errno;
      if (fds[1].revents != 0) return -1;
      continue;
    }
    return n < 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace morv_pty
