// Line alignment of two versions of a file into side-by-side rows. Pure and
// thread-safe; allocates per call only.
//
// Inputs whose line-count product is at most kAlignmentLimit are aligned
// with a full longest-common-subsequence table (on ties an old line is
// deleted before a new one is inserted). Larger inputs use a linear-space
// shortest-edit-script search with a cost bound: past the bound it settles
// for a near-minimal script, so two unrelated large files still finish
// quickly while an insertion into a long file still aligns as one added row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morv_git {

enum class RowKind { context, added, removed, changed };

// The texts are borrowed, not copied: from the lines given to
// `align_lines`, or from the `FileDiff` that holds the rows, so a row is
// valid as long as those are.
struct DiffRow {
  // Line numbers fit 32 bits: at most 2 MiB of each version is compared.
  std::optional<std::uint32_t> old_line_no;  // 1-based; present exactly with old_text
  std::optional<std::uint32_t> new_line_no;  // 1-based; present exactly with new_text
  std::optional<std::string_view> old_text;  // without the line ending
  std::optional<std::string_view> new_text;
  RowKind kind = RowKind::context;

  bool operator==(const DiffRow&) const = default;
};

namespace diff {

// Above this product of the two line counts the table is not built.
inline constexpr std::uint64_t kAlignmentLimit = 1'000'000;

// Lines are equal when their bytes are. Within a run of deletions and
// insertions, old and new lines are paired into changed rows in order, and
// the surplus follows as removed or added rows. The rows' texts point into
// `old_lines` and `new_lines`.
std::vector<DiffRow> align_lines(std::span<const std::string> old_lines,
                                 std::span<const std::string> new_lines);

}  // namespace diff
}  // namespace morv_git
