// Helpers for the screen model's tests: row text and the structural
// invariants every snapshot must keep.
#pragma once

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <string>

#include "char_width.hpp"
#include "morv_pty/terminal_snapshot.hpp"
#include "morv_testing/snapshot_text.hpp"

namespace morv_pty::testing {

using morv_testing::row_text;

inline int first_char_width(std::string_view text) {
  utf8proc_int32_t cp = 0;
  if (text.empty() || utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                       static_cast<utf8proc_ssize_t>(text.size()), &cp) <= 0) {
    return 0;
  }
  return char_width(static_cast<char32_t>(cp));
}

// A one-column emoji that VS16 or a joiner follows is two columns wide, or
// one where it met the margin without autowrap.
inline bool may_be_widened(std::string_view text) {
  return first_char_width(text) == 1 && text.size() > 4 &&
         (text.find("\xef\xb8\x8f") != std::string_view::npos ||
          text.find("\xe2\x80\x8d") != std::string_view::npos);
}

// Every cell present, the cursor on the screen, and every double-width
// character whole: its left half followed by a right half, and no right
// half without its left.
inline ::testing::AssertionResult is_consistent(const TerminalSnapshot& s) {
  if (s.rows == 0 || s.cols == 0) return ::testing::AssertionFailure() << "empty screen";
  if (s.cells.size() != static_cast<std::size_t>(s.rows) * s.cols) {
    return ::testing::AssertionFailure() << "cell count " << s.cells.size();
  }
  if (s.cursor_row >= s.rows || s.cursor_col >= s.cols) {
    return ::testing::AssertionFailure() << "cursor off the screen";
  }
  for (std::uint16_t row = 0; row < s.rows; ++row) {
    for (std::uint16_t col = 0; col < s.cols; ++col) {
      const TerminalCell& cell = s.at(row, col);
      const std::string_view left = col > 0 ? s.at(row, col - 1).contents.view() : "";
      const bool left_wide =
          col > 0 && !s.at(row, col - 1).wide_continuation && first_char_width(left) == 2;
      if (cell.wide_continuation != left_wide &&
          !(cell.wide_continuation && may_be_widened(left))) {
        return ::testing::AssertionFailure()
               << "broken double-width character at " << row << "," << col;
      }
      if (cell.wide_continuation && !cell.contents.empty()) {
        return ::testing::AssertionFailure() << "text in a right half at " << row << "," << col;
      }
    }
    if (first_char_width(s.at(row, s.cols - 1).contents) == 2 &&
        !s.at(row, s.cols - 1).wide_continuation) {
      return ::testing::AssertionFailure()
             << "double-width character in the last column of row " << row;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace morv_pty::testing
