// Lines scrolled off the top of the main screen, each kept as one compact
// byte string: the cells' characters in UTF-8, a style record only where the
// rendition changes, trailing blank cells dropped. A line of plain text
// costs about one byte per character. The screen pushes lines here and takes
// them back, newest first, when it grows. Not thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "row.hpp"

namespace morv_pty {

class Scrollback {
 public:
  explicit Scrollback(std::size_t capacity) : capacity_(capacity) {}

  void push(const Row& row);
  // Fills `row` (keeping its width) from the newest line, which is removed;
  // false when there is none.
  bool pop(Row& row);
  void clear() { lines_.clear(); }

  std::size_t size() const { return lines_.size(); }
  std::size_t memory_bytes() const;  // heap bytes held

  // For rewrapping, line `i` from the oldest: how many cells it holds,
  // whether it goes on in the next line, its cells in `row` (at least that
  // wide), and its bytes moved out. `assign` replaces every line (the newest
  // that fit), `encoded` gives a row's line for it.
  std::size_t cells(std::size_t i) const;
  bool wrapped(std::size_t i) const;
  void decode(std::size_t i, Row& row) const;
  std::string take(std::size_t i);
  std::string encoded(const Row& row);
  void assign(std::deque<std::string> lines);

 private:
  static void encode(const Row& row, std::string& line);
  static void decode(std::string_view line, Row& row);

  std::size_t capacity_;
  std::deque<std::string> lines_;
  std::string scratch_;
};

}  // namespace morv_pty
