// The unbounded status channel from the update thread to the desktop
// program, and the two ways the update thread reports: `emit_status` saves
// a status to the status file and then sends it; `emit_failure` does the
// same for the `Failed` status of an error.
//
// The update thread owns the one `StatusSender`; `MorvApp` owns the
// `StatusReceiver` and drains it without blocking each frame. Both ends are
// safe to use from their own threads at the same time; neither blocks for
// long. Dropping the receiver makes later sends fail quietly.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "morv_update/update_error.hpp"
#include "morv_update/update_status.hpp"

namespace morv_update {

namespace detail {
struct StatusQueue;
}

class StatusSender {
 public:
  StatusSender(StatusSender&&) = default;
  // Closes this end's old channel first, as dropping it would.
  StatusSender& operator=(StatusSender&& other) noexcept;
  ~StatusSender() { close(); }

  // False when the receiver is gone (the status is dropped).
  bool send(UpdateStatus status);

 private:
  friend std::pair<StatusSender, class StatusReceiver> make_status_channel(std::function<void()>);
  void close() noexcept;
  explicit StatusSender(std::shared_ptr<detail::StatusQueue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<detail::StatusQueue> queue_;
};

class StatusReceiver {
 public:
  StatusReceiver(StatusReceiver&&) = default;
  // Closes this end's old channel first, as dropping it would.
  StatusReceiver& operator=(StatusReceiver&& other) noexcept;
  ~StatusReceiver() { close(); }

  // The oldest unread status, or none; never blocks.
  std::optional<UpdateStatus> try_receive();
  // True once the sender is gone and every status has been read.
  bool finished() const;

 private:
  friend std::pair<StatusSender, StatusReceiver> make_status_channel(std::function<void()>);
  void close() noexcept;
  explicit StatusReceiver(std::shared_ptr<detail::StatusQueue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<detail::StatusQueue> queue_;
};

// `wake`, when given, runs on the sending thread after each delivered
// status (the desktop program asks for a repaint there).
std::pair<StatusSender, StatusReceiver> make_status_channel(std::function<void()> wake = {});

// Saves `status` (`persist_status`), then sends it. A failed save is
// returned and nothing is sent; a failed send is not an error.
std::expected<void, UpdateError> emit_status(const std::filesystem::path& updates_dir,
                                             const UpdateStatus& status, StatusSender& sender);

// `emit_status` of `UpdateStatus::failed_from(error)`.
std::expected<void, UpdateError> emit_failure(const std::filesystem::path& updates_dir,
                                              const UpdateError& error, StatusSender& sender);

}  // namespace morv_update
