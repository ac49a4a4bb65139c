// The download's progress rule: with a known, non-zero total, a status
// after the first chunk and then one each time the count crosses into a
// new twentieth of the total, so at most 21 durable status writes for a
// body no longer than the total. Without such a total, never.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace morv_update {

class DownloadProgress {
 public:
  explicit DownloadProgress(std::optional<std::uint64_t> total = std::nullopt) : total_(total) {}

  void set_total(std::optional<std::uint64_t> total) { total_ = total; }

  // Counts a non-empty chunk of `bytes`; true when a status is due.
  bool add(std::uint64_t bytes) {
    downloaded_ += bytes;
    if (!total_ || *total_ == 0) return false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t scaled = downloaded_ > kMax / 20 ? kMax : downloaded_ * 20;
    const std::uint64_t step = scaled / *total_;
    if (reported_ && last_step_ == step) return false;
    reported_ = true;
    last_step_ = step;
    return true;
  }

  std::uint64_t downloaded() const { return downloaded_; }
  std::optional<std::uint64_t> total() const { return total_; }

 private:
  std::optional<std::uint64_t> total_;
  std::uint64_t downloaded_ = 0;
  bool reported_ = false;
  std::uint64_t last_step_ = 0;  // of the last status, once `reported_`
};

}  // namespace morv_update
