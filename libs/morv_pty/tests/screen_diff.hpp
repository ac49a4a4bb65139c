// Compares the screen model's snapshot with what tmux shows for the same
// bytes: text and style code point by code point, the cursor and the modes.
#pragma once

#include <cstdint>
#include <string>

#include "morv_pty/terminal_snapshot.hpp"
#include "tmux_oracle.hpp"

namespace morv_pty {

StyledLine snapshot_line(const TerminalSnapshot& s, std::uint16_t row);

// The text of a line, trailing blanks dropped.
std::string plain_text(const StyledLine& line);

struct DiffOptions {
  // Leave the style of the last column out: for output that erases at the
  // wrap point, where the model follows xterm and tmux keeps the cell.
  bool skip_last_column_style = false;
};

// Empty when the two agree; else the rows, cursor or modes that differ.
// `alternate` is the model's own report of which screen is active. tmux's
// column past the last one (a pending wrap) counts as the last column, as
// the model reports it; cells tmux does not list must be blank in the model,
// whatever their colours.
std::string diff_screens(const TmuxScreen& want, const TerminalSnapshot& got, bool alternate,
                         DiffOptions options = {});

}  // namespace morv_pty
