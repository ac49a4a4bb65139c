// From two line lists to side-by-side rows: interning the lines, choosing
// the search by size, and pairing the runs of deletions and insertions.
#include "morv_git/align.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "align_views.hpp"
#include "line_ids.hpp"
#include "line_ops.hpp"

namespace morv_git {
namespace {

using detail::Changes;
using detail::LineOp;

bool within_table_limit(std::uint64_t n, std::uint64_t m) {
  return n == 0 || m <= diff::kAlignmentLimit / n;
}

class RowBuilder {
 public:
  RowBuilder(std::span<const std::string_view> old_lines,
             std::span<const std::string_view> new_lines, std::size_t row_count)
      : old_(old_lines), new_(new_lines) {
    rows_.reserve(row_count);
  }

  void equal(std::uint32_t i, std::uint32_t j) {
    flush();
    push(i, j, RowKind::context);
  }
  void deleted(std::uint32_t i) { deleted_.push_back(i); }
  void inserted(std::uint32_t j) { inserted_.push_back(j); }

  // Within a run of deletions and insertions: pairs first, then the surplus.
  // A pair of equal lines is context: the two lines stand in the same
  // place of both files, so matching them keeps both orders. An exact
  // alignment never leaves such a pair; a bounded search may.
  void flush() {
    const std::size_t pairs = std::min(deleted_.size(), inserted_.size());
    for (std::size_t k = 0; k < pairs; ++k) {
      const bool same = old_[deleted_[k]] == new_[inserted_[k]];
      push(deleted_[k], inserted_[k], same ? RowKind::context : RowKind::changed);
    }
    for (std::size_t k = pairs; k < deleted_.size(); ++k)
      push(deleted_[k], kNone, RowKind::removed);
    for (std::size_t k = pairs; k < inserted_.size(); ++k)
      push(kNone, inserted_[k], RowKind::added);
    deleted_.clear();
    inserted_.clear();
  }

  std::vector<DiffRow> take() {
    flush();
    return std::move(rows_);
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  void push(std::uint32_t i, std::uint32_t j, RowKind kind) {
    DiffRow& row = rows_.emplace_back();
    row.kind = kind;
    if (i != kNone) {
      row.old_line_no = i + 1;
      row.old_text.emplace(old_[i]);
    }
    if (j != kNone) {
      row.new_line_no = j + 1;
      row.new_text.emplace(new_[j]);
    }
  }

  std::span<const std::string_view> old_, new_;
  std::vector<DiffRow> rows_;
  std::vector<std::uint32_t> deleted_, inserted_;
};

// Counts the rows a walk will make, so they are allocated once.
class RowCounter {
 public:
  void equal(std::uint32_t, std::uint32_t) {
    flush();
    ++rows_;
  }
  void deleted(std::uint32_t) { ++deleted_; }
  void inserted(std::uint32_t) { ++inserted_; }
  std::size_t rows() {
    flush();
    return rows_;
  }

 private:
  void flush() {
    rows_ += std::max(deleted_, inserted_);
    deleted_ = inserted_ = 0;
  }
  std::size_t rows_ = 0, deleted_ = 0, inserted_ = 0;
};

template <class Visitor>
void walk_changes(const Changes& changes, Visitor& visit) {
  const auto n = static_cast<std::uint32_t>(changes.old_changed.size());
  const auto m = static_cast<std::uint32_t>(changes.new_changed.size());
  std::uint32_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && !changes.old_changed[i] && !changes.new_changed[j]) {
      visit.equal(i++, j++);
      continue;
    }
    const std::uint32_t before = i + j;
    while (i < n && (changes.old_changed[i] || j == m)) visit.deleted(i++);
    while (j < m && (changes.new_changed[j] || i == n)) visit.inserted(j++);
    if (i + j == before) {
      // Unreachable when the search is sound; never loop forever on a bug.
      if (i < n) visit.deleted(i++);
      if (j < m) visit.inserted(j++);
    }
  }
}

}  // namespace

std::vector<DiffRow> detail::align_views(std::span<const std::string_view> old_lines,
                                         std::span<const std::string_view> new_lines) {
  const auto n = static_cast<std::uint32_t>(old_lines.size());
  const auto m = static_cast<std::uint32_t>(new_lines.size());
  const auto intern = [](std::span<const std::string_view> a, std::span<const std::string_view> b) {
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> ids{a.size(), b.size()};
    LineIds table(a, b);
    for (std::uint32_t i = 0; i < a.size(); ++i) ids.first[i] = table.id_of(i);
    for (std::uint32_t j = 0; j < b.size(); ++j)
      ids.second[j] = table.id_of(static_cast<std::uint32_t>(a.size()) + j);
    return ids;
  };

  if (within_table_limit(n, m)) {
    const auto [old_ids, new_ids] = intern(old_lines, new_lines);
    const std::vector<LineOp> ops = table_ops(old_ids, new_ids);
    RowBuilder rows(old_lines, new_lines, ops.size());
    for (const LineOp& op : ops) {
      switch (op.kind) {
        case LineOp::Kind::Equal:
          rows.equal(op.old_index, op.new_index);
          break;
        case LineOp::Kind::Delete:
          rows.deleted(op.old_index);
          break;
        case LineOp::Kind::Insert:
          rows.inserted(op.new_index);
          break;
      }
    }
    return rows.take();
  }

  // Past the table. The common ends match as they are; only the middle is
  // interned and searched.
  std::uint32_t prefix = 0;
  while (prefix < n && prefix < m && old_lines[prefix] == new_lines[prefix]) ++prefix;
  std::uint32_t suffix = 0;
  while (suffix < n - prefix && suffix < m - prefix &&
         old_lines[n - 1 - suffix] == new_lines[m - 1 - suffix]) {
    ++suffix;
  }
  Changes changes;
  changes.old_changed.assign(n, 0);
  changes.new_changed.assign(m, 0);
  {
    const auto [old_ids, new_ids] = intern(old_lines.subspan(prefix, n - prefix - suffix),
                                           new_lines.subspan(prefix, m - prefix - suffix));
    const Changes middle = myers_changes(old_ids, new_ids);
    std::copy(middle.old_changed.begin(), middle.old_changed.end(),
              changes.old_changed.begin() + prefix);
    std::copy(middle.new_changed.begin(), middle.new_changed.end(),
              changes.new_changed.begin() + prefix);
  }
  // The unchanged lines of both sides pair up in order.
  RowCounter counter;
  walk_changes(changes, counter);
  RowBuilder rows(old_lines, new_lines, counter.rows());
  walk_changes(changes, rows);
  return rows.take();
}

std::vector<DiffRow> diff::align_lines(std::span<const std::string> old_lines,
                                       std::span<const std::string> new_lines) {
  const std::vector<std::string_view> old_views(old_lines.begin(), old_lines.end());
  const std::vector<std::string_view> new_views(new_lines.begin(), new_lines.end());
  return detail::align_views(old_views, new_views);
}

}  // namespace morv_git
