// The status channel: a mutex-guarded queue shared by its two ends.
#include "morv_update/status_channel.hpp"

#include <deque>
#include <mutex>

#include "morv_update/status_file.hpp"

namespace morv_update {
namespace detail {

struct StatusQueue {
  std::function<void()> wake;  // set once at creation, read only by the sender
  std::mutex mutex;
  // Guarded by `mutex`:
  std::deque<UpdateStatus> items;
  bool sender_alive = true;
  bool receiver_alive = true;
};

}  // namespace detail

void StatusSender::close() noexcept {
  if (!queue_) return;
  std::lock_guard lock(queue_->mutex);
  queue_->sender_alive = false;
}

StatusSender& StatusSender::operator=(StatusSender&& other) noexcept {
  if (this != &other) {
    close();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

bool StatusSender::send(UpdateStatus status) {
  {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->receiver_alive) return false;
    queue_->items.push_back(std::move(status));
  }
  if (queue_->wake) queue_->wake();
  return true;
}

void StatusReceiver::close() noexcept {
  if (!queue_) return;
  std::lock_guard lock(queue_->mutex);
  queue_->receiver_alive = false;
  queue_->items.clear();
}

StatusReceiver& StatusReceiver::operator=(StatusReceiver&& other) noexcept {
  if (this != &other) {
    close();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

std::optional<UpdateStatus> StatusReceiver::try_receive() {
  std::lock_guard lock(queue_->mutex);
  if (queue_->items.empty()) return std::nullopt;
  UpdateStatus status = std::move(queue_->items.front());
  queue_->items.pop_front();
  return status;
}

bool StatusReceiver::finished() const {
  std::lock_guard lock(queue_->mutex);
  return !queue_->sender_alive && queue_->items.empty();
}

std::pair<StatusSender, StatusReceiver> make_status_channel(std::function<void()> wake) {
  auto queue = std::make_shared<detail::StatusQueue>();
  queue->wake = std::move(wake);
  return {StatusSender(queue), StatusReceiver(queue)};
}

std::expected<void, UpdateError> emit_status(const std::filesystem::path& updates_dir,
                                             const UpdateStatus& status, StatusSender& sender) {
  if (auto saved = persist_status(updates_dir, status); !saved) return saved;
  sender.send(status);
  return {};
}

std::expected<void, UpdateError> emit_failure(const std::filesystem::path& updates_dir,
                                              const UpdateError& error, StatusSender& sender) {
  return emit_status(updates_dir, UpdateStatus::failed_from(error), sender);
}

}  // namespace morv_update
