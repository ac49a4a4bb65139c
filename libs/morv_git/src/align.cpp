// From two line lists to side-by-side rows: interning the lines, choosing
// the search by size, and pairing the runs of deletions and insertions.
#include "morv_git/align.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "line_ops.hpp"

namespace morv_git::diff {
namespace {

using detail::LineOp;

struct Interned {
  std::vector<std::uint32_t> old_ids;
  std::vector<std::uint32_t> new_ids;
};

Interned intern(std::span<const std::string> old_lines, std::span<const std::string> new_lines) {
  std::unordered_map<std::string_view, std::uint32_t> ids;
  ids.reserve(old_lines.size() + new_lines.size());
  const auto id_of = [&](const std::string& line) {
    return ids.try_emplace(line, static_cast<std::uint32_t>(ids.size())).first->second;
  };
  Interned out;
  out.old_ids.reserve(old_lines.size());
  out.new_ids.reserve(new_lines.size());
  for (const std::string& line : old_lines) out.old_ids.push_back(id_of(line));
  for (const std::string& line : new_lines) out.new_ids.push_back(id_of(line));
  return out;
}

bool within_table_limit(std::uint64_t n, std::uint64_t m) {
  return n == 0 || m <= kAlignmentLimit / n;
}

DiffRow old_row(std::span<const std::string> lines, std::uint32_t i, RowKind kind) {
  DiffRow row;
  row.old_line_no = i + std::uint64_t{1};
  row.old_text = lines[i];
  row.kind = kind;
  return row;
}

void add_new_side(DiffRow& row, std::span<const std::string> lines, std::uint32_t j) {
  row.new_line_no = j + std::uint64_t{1};
  row.new_text = lines[j];
}

}  // namespace

std::vector<DiffRow> align_lines(std::span<const std::string> old_lines,
                                 std::span<const std::string> new_lines) {
  const Interned ids = intern(old_lines, new_lines);
  const std::vector<LineOp> ops = within_table_limit(old_lines.size(), new_lines.size())
                                      ? detail::table_ops(ids.old_ids, ids.new_ids)
                                      : detail::myers_ops(ids.old_ids, ids.new_ids);

  std::vector<DiffRow> rows;
  rows.reserve(std::max(old_lines.size(), new_lines.size()));
  std::vector<std::uint32_t> deleted, inserted;
  const auto flush_block = [&] {
    const std::size_t count = std::max(deleted.size(), inserted.size());
    for (std::size_t k = 0; k < count; ++k) {
      if (k < deleted.size()) {
        DiffRow row = old_row(old_lines, deleted[k], k < inserted.size() ? RowKind::changed : RowKind::removed);
        if (k < inserted.size()) add_new_side(row, new_lines, inserted[k]);
        rows.push_back(std::move(row));
      } else {
        DiffRow row;
        row.kind = RowKind::added;
        add_new_side(row, new_lines, inserted[k]);
        rows.push_back(std::move(row));
      }
    }
    deleted.clear();
    inserted.clear();
  };

  for (const LineOp& op : ops) {
    switch (op.kind) {
      case LineOp::Kind::Equal: {
        flush_block();
        DiffRow row = old_row(old_lines, op.old_index, RowKind::context);
        add_new_side(row, new_lines, op.new_index);
        rows.push_back(std::move(row));
        break;
      }
      case LineOp::Kind::Delete:
        deleted.push_back(op.old_index);
        break;
      case LineOp::Kind::Insert:
        inserted.push_back(op.new_index);
        break;
    }
  }
  flush_block();
  return rows;
}

}  // namespace morv_git::diff
