// Lines scrolled off the top of the main screen, each kept as one compact
// byte string: the cells' characters in UTF-8, a style record only where the
// rendition changes, trailing blank cells dropped. A line of plain text
// costs about one byte per character. The screen pushes lines here and takes
// them back, newest first, when it grows. Not thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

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

 private:
  std::size_t capacity_;
  std::deque<std::string> lines_;
  std::string scratch_;
};

}  // namespace morv_pty
