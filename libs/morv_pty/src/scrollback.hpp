// Lines scrolled off the top of the main screen, each kept as one compact
// byte string: the cells' characters in UTF-8, a style record only where the
// rendition changes, trailing blank cells dropped. A line of plain text
// costs about one byte per character. The screen pushes lines here and takes
// them back, newest first, when it grows, but only lines scrolled off since
// the screen was last cleared whole: what a program cleared away does not
// come back. Not thread-safe.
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

  // Adds a line; it counts as scrolled off.
  void push(const Row& row);
  // Fills `row` (keeping its width) from the newest line scrolled off since
  // the last clear, which is removed; false when there is none.
  bool pop(Row& row);
  void clear() {
    lines_.clear();
    scrolled_ = 0;
  }
  // The screen was cleared whole: no line kept so far comes back.
  void forget_scrolled() { scrolled_ = 0; }
  // The newest line no longer goes on into the screen's first row.
  void end_newest_line();

  std::size_t size() const { return lines_.size(); }
  std::size_t scrolled() const { return scrolled_; }
  std::size_t memory_bytes() const;  // heap bytes held

  // For rewrapping: every line moved out, oldest first, and put back with
  // how many of the newest count as scrolled off (the newest that fit are
  // kept). The line encoding itself: a row's line, the cells of a line in
  // `row` (at least `Measure::cells` wide), and what a line holds.
  std::deque<std::string> take_all();
  void assign(std::deque<std::string> lines, std::size_t scrolled);
  static void encode(const Row& row, std::string& line);
  static void decode(std::string_view line, Row& row);
  struct Measure {
    int used = 0;   // cells of text
    int cells = 0;  // cells kept, blank coloured ones after the text included
    bool wrapped = false;
  };
  static Measure measure(std::string_view line);
  static bool wraps(std::string_view line);

 private:
  std::size_t capacity_;
  std::deque<std::string> lines_;
  std::size_t scrolled_ = 0;
  std::string scratch_;
};

}  // namespace morv_pty
