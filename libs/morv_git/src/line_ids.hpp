// Interning of line texts into small integer ids for the alignment
// searches. Borrows the line lists it is built over; single-threaded use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace morv_git::detail {

// Gives every distinct line text a small id, so the searches compare
// integers. Open addressing over one flat array of (id, first line): no
// allocation per line, and the texts are read where they already are.
class LineIds {
 public:
  LineIds(std::span<const std::string_view> old_lines, std::span<const std::string_view> new_lines)
      : old_(old_lines), new_(new_lines) {
    // Most texts recur (blank lines, braces, the unchanged lines of the
    // other side): start at the larger side and grow when needed.
    const std::size_t lines = std::max(old_lines.size(), new_lines.size());
    std::size_t size = 16;
    while (size < lines + lines / 4) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
  }

  // `line` indexes the old lines, then the new lines after them.
  std::uint32_t id_of(std::uint32_t line) {
    const std::string_view text = text_of(line);
    const std::size_t hash = std::hash<std::string_view>{}(text);
    for (std::size_t k = hash & mask_;; k = (k + 1) & mask_) {
      Slot& slot = slots_[k];
      if (slot.id_plus_one == 0) {
        slot = Slot{++count_, line};
        if (count_ > slots_.size() - slots_.size() / 4) grow();
        return count_ - 1;
      }
      if (text_of(slot.first_line) == text) return slot.id_plus_one - 1;
    }
  }

 private:
  struct Slot {
    std::uint32_t id_plus_one = 0;  // 0: empty
    std::uint32_t first_line = 0;
  };
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id_plus_one == 0) continue;
      std::size_t k = std::hash<std::string_view>{}(text_of(slot.first_line)) & mask_;
      while (slots_[k].id_plus_one != 0) k = (k + 1) & mask_;
      slots_[k] = slot;
    }
  }

  std::string_view text_of(std::uint32_t line) const {
    return line < old_.size() ? old_[line] : new_[line - old_.size()];
  }
  std::span<const std::string_view> old_, new_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::uint32_t count_ = 0;
};

}  // namespace morv_git::detail
