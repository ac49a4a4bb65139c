// The exact alignment for inputs within the table limit: a suffix table of
// longest-common-subsequence lengths, walked from the start.
#include <algorithm>
#include <cstddef>

#include "line_ops.hpp"

namespace morv_git::detail {

std::vector<LineOp> table_ops(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  const std::size_t width = m + 1;
  std::vector<std::uint32_t> table((n + 1) * width, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
    return table[i * width + j];
  };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }

  std::vector<LineOp> ops;
  ops.reserve(n + m);
  std::size_t i = 0, j = 0;
  const auto op = [](LineOp::Kind kind, std::size_t old_index, std::size_t new_index) {
    return LineOp{kind, static_cast<std::uint32_t>(old_index),
                  static_cast<std::uint32_t>(new_index)};
  };
  while (i < n && j < m) {
    if (a[i] == b[j]) {
      ops.push_back(op(LineOp::Kind::Equal, i++, j++));
    } else if (at(i + 1, j) < at(i, j + 1)) {
      ops.push_back(op(LineOp::Kind::Insert, 0, j++));
    } else {
      ops.push_back(op(LineOp::Kind::Delete, i++, 0));
    }
  }
  while (i < n) ops.push_back(op(LineOp::Kind::Delete, i++, 0));
  while (j < m) ops.push_back(op(LineOp::Kind::Insert, 0, j++));
  return ops;
}

}  // namespace morv_git::detail
