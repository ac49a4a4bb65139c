// One version of a file as the comparison needs it: its first bytes up to
// the comparison cap (plus one), its full length and whether any byte is
// NUL. Versions of any size stream through it in bounded memory. A plain
// value; not shared between threads while being filled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace morv_git {

class VersionContent {
 public:
  // Only this much of each version is compared.
  static constexpr std::uint64_t kCompareCap = 2'097'152;

  VersionContent() = default;
  static VersionContent of(std::string_view bytes) {
    VersionContent content;
    content.append(bytes);
    return content;
  }

  void append(std::string_view chunk);

  // The first min(length, kCompareCap + 1) bytes.
  const std::string& head() const { return head_; }
  // The same bytes, handed over; the content is empty afterwards.
  std::string take_head() && { return std::move(head_); }
  std::uint64_t length() const { return length_; }
  bool has_nul() const { return has_nul_; }
  bool over_cap() const { return length_ > kCompareCap; }

 private:
  std::string head_;
  std::uint64_t length_ = 0;
  bool has_nul_ = false;
};

}  // namespace morv_git
