// A name for what a row holds, so that a snapshot taken into an old copy
// can leave the rows it already holds as they are: two rows with the same
// stamp hold the same cells. A row is stamped when a snapshot asks and
// loses its stamp when it changes, so an edit costs a store; stamps are
// never reused, in any screen of the process. A copy keeps the stamp (its
// cells are the same), a move takes it from the row it leaves. The stamp
// is not thread-safe, as the row is not: the screen's owner serialises the
// edits and the snapshots.
#pragma once

#include <cstdint>
#include <utility>

namespace morv_pty {

class ContentStamp {
 public:
  ContentStamp() = default;
  ContentStamp(const ContentStamp&) = default;
  ContentStamp& operator=(const ContentStamp&) = default;
  ContentStamp(ContentStamp&& other) noexcept : value_(std::exchange(other.value_, 0)) {}
  ContentStamp& operator=(ContentStamp&& other) noexcept {
    value_ = std::exchange(other.value_, 0);
    return *this;
  }

  void changed() { value_ = 0; }
  // Never 0; the same until the next change.
  std::uint64_t value() const {
    if (value_ == 0) value_ = next();
    return value_;
  }

 private:
  static std::uint64_t next();

  mutable std::uint64_t value_ = 0;  // 0: not stamped since the last change
};

}  // namespace morv_pty
