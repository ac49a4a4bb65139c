// Alignment over borrowed line texts, so callers holding one decoded buffer
// need not copy every line first. `align_lines` is this over its strings.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "morv_git/align.hpp"

namespace morv_git::detail {

std::vector<DiffRow> align_views(std::span<const std::string_view> old_lines,
                                 std::span<const std::string_view> new_lines);

// Splits text (already decoded) into lines, as `text_lines` does.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace morv_git::detail
