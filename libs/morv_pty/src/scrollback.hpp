// Lines scrolled off the top of the main screen, kept compactly: a packed
// 16-byte cell instead of the emulator's 40-byte one, trailing blank cells
// dropped, combining characters kept aside. The emulator pushes lines here
// and takes them back when the screen grows. Not thread-safe.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace morv_pty {

class Scrollback {
 public:
  explicit Scrollback(std::size_t capacity) : capacity_(capacity) {}

  void push(int cols, const VTermScreenCell* cells);
  // Fills `cols` cells from the newest line, blank cells (with the given
  // default colours) past its end; false when the scrollback is empty.
  bool pop(int cols, VTermScreenCell* cells, const VTermColor& default_fg,
           const VTermColor& default_bg);

  std::size_t size() const { return lines_.size(); }

 private:
  struct PackedCell {
    std::uint32_t ch;  // first character; 0 empty, 0xFFFFFFFF wide continuation
    std::uint32_t fg;  // tag in bits 24..25: 0 default, 1 indexed, 2 rgb
    std::uint32_t bg;
    std::uint16_t attrs;
    std::uint8_t width;
  };
  struct Line {
    std::vector<PackedCell> cells;
    std::vector<std::pair<std::uint16_t, std::u32string>> combining;  // by column
  };

  std::size_t capacity_;
  std::deque<Line> lines_;
};

}  // namespace morv_pty
