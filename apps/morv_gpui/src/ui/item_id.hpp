// ImGui item ids made of a fixed prefix and an identifier's uuid, such as
// "##row-67e55044-10b1-426f-9247-bb680e5fe0c8". The sidebar names several
// items of every row in every frame, so the text is built in place instead
// of on the heap; ImGui hashes the same characters either way.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "morv_core/uuid.hpp"

namespace morv_native::ui {

class ItemId {
 public:
  static constexpr std::size_t kMaxPrefix = 24;

  template <std::size_t N>
  ItemId(const char (&prefix)[N], const morv_core::Uuid& uuid) {
    static_assert(N - 1 <= kMaxPrefix, "an item id prefix longer than the room kept for it");
    const std::array<char, 36> chars = uuid.to_chars();
    char* end = std::copy_n(prefix, N - 1, text_.data());
    end = std::copy(chars.begin(), chars.end(), end);
    *end = '\0';
  }

  const char* c_str() const { return text_.data(); }

 private:
  std::array<char, kMaxPrefix + 36 + 1> text_;
};

}  // namespace morv_native::ui
