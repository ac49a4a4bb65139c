// The right-hand pane of the Changes view: the selected file's comparison
// against HEAD, side by side, or the note that stands in for it. Only the
// rows inside the visible part of the scroll area are laid out and painted;
// what a row needs beyond its own texts (the longest line, its line number
// texts, its texts cut to the cell) is made once per comparison and cell
// width and kept in `PreparedDiff`.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "morv_git/diff.hpp"
#include "ui/context.hpp"

namespace morv_native {

struct PreparedDiff {
  struct Row {
    float cell_width = -1;  // the width the cut texts were made for
    std::string old_number, new_number;
    std::string old_text, new_text;  // cut to the cell
  };
  // The comparison these rows belong to.
  const morv_git::DiffRow* rows_data = nullptr;
  std::size_t row_count = 0;
  std::string path;
  std::size_t longest = 0;  // characters of the longest text, at most 600
  std::vector<Row> rows;

  // Starts over when `diff` is not the comparison prepared last.
  void prepare(const morv_git::FileDiff& diff);
  // The row's texts for cells `cell_width` wide.
  const Row& row(const ui::Context& ctx, const morv_git::FileDiff& diff, std::size_t index,
                 float cell_width);
};

// The width of each side's column in a pane `pane_width` wide.
float diff_column_width(float pane_width, std::size_t longest_chars);

// The width the rows show without scrolling sideways: the pane's, less the
// vertical scroll bar (`scrollbar` wide) when `row_count` rows overflow an
// area `area_height` high, by the scroll area's own rule. The columns and
// the labels over them are laid out in it, so rows as wide as the pane never
// scroll sideways under a vertical scroll bar.
float diff_rows_width(float pane_width, float area_height, std::size_t row_count,
                      std::size_t longest_chars, float scrollbar);

struct DiffPaneState {
  const morv_git::FileDiff* diff = nullptr;
  bool loading = false;
  std::string_view error;
  bool changes_empty = true;
};

// The message the pane shows without a comparison.
std::string_view diff_pane_message(const DiffPaneState& state);
// The note that stands in for the rows (binary, empty); none when rows show.
std::optional<std::string> diff_body_note(const morv_git::FileDiff& diff);

// Draws the pane into the current window at `pane`.
void draw_diff_pane(const ui::Context& ctx, const ImRect& pane, const DiffPaneState& state,
                    PreparedDiff& prepared);

// One half of a row: gutter, sign, line number and text.
void paint_diff_cell(const ui::Context& ctx, const ImRect& cell, std::string_view number,
                     const std::optional<std::string_view>& text, morv_git::RowKind kind,
                     bool old_side);

}  // namespace morv_native
