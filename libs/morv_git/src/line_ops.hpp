// The alignment steps between two line sequences (0-based indices) and the
// two searches that produce them. Lines arrive as small integer ids: equal
// ids exactly for equal texts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morv_git::detail {

struct LineOp {
  enum class Kind : std::uint8_t { Equal, Delete, Insert };
  Kind kind;
  std::uint32_t old_index;  // Equal, Delete
  std::uint32_t new_index;  // Equal, Insert
};

// The full table walk: a longest common subsequence, ties deleting first.
std::vector<LineOp> table_ops(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);

// Which lines the linear-space search leaves out of the common
// subsequence; the rest pair up one to one, in order.
struct Changes {
  std::vector<char> old_changed;
  std::vector<char> new_changed;
};
Changes myers_changes(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                      std::uint32_t max_cost = 0);

// Linear-space edit script with a cost bound (near-minimal past it).
// `max_cost` 0 picks the bound from the input size; any other value is
// that bound (UINT32_MAX: an exact shortest script).
std::vector<LineOp> myers_ops(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                              std::uint32_t max_cost = 0);

}  // namespace morv_git::detail
