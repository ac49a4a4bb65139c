// A terminal snapshot as the text a person reads off the screen, for tests
// and the agents' smoke driver: a space for each empty cell, the right half
// of a double-width character skipped, trailing spaces dropped. Colours and
// attributes are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morv_pty/terminal_snapshot.hpp"

namespace morv_testing {

using morv_pty::row_text;

// One line per row, blank rows included.
inline std::vector<std::string> snapshot_lines(const morv_pty::TerminalSnapshot& snapshot) {
  std::vector<std::string> lines;
  for (std::uint16_t row = 0; row < snapshot.rows; ++row) lines.push_back(row_text(snapshot, row));
  return lines;
}

// Every row followed by a newline, so a search for a word cannot match
// across two rows.
inline std::string snapshot_text(const morv_pty::TerminalSnapshot& snapshot) {
  std::string text;
  for (const std::string& line : snapshot_lines(snapshot)) text += line + '\n';
  return text;
}

}  // namespace morv_testing
