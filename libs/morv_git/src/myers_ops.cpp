// Linear-space shortest edit script (the middle-snake bisection of the
// O((N+M)D) difference algorithm) for inputs too large for the table.
//
// Three things keep it fast on large inputs: the common prefix and suffix
// of every sub-range are matched without search; lines with no partner on
// the other side are left out of the search altogether (they can only be
// deleted or inserted); and a search that has spent `max_cost` rounds
// without the two ends meeting splits at the furthest point either end
// reached, solving the part behind that point exactly and the rest with the
// same bound again. The result is then near-minimal, never wrong: every
// Equal pairs two equal lines, in order.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "line_ops.hpp"

namespace morv_git::detail {
namespace {

// Per-diagonal furthest points of one direction, for diagonals
// -reach .. reach. Sized once per search for the largest box, and never
// cleared: a bisection initialises only the two cells beyond its frontier
// each round (see `Search::bisect`), so reads and writes need no checks.
// Pages that no bisection reaches are never touched.
class Frontier {
 public:
  explicit Frontier(long reach)
      : cells_(new std::int32_t[static_cast<std::size_t>(2 * reach + 1)]),
        mid_(cells_.get() + reach) {}
  std::int32_t* mid() const { return mid_; }

 private:
  std::unique_ptr<std::int32_t[]> cells_;
  std::int32_t* mid_;
};

struct Box {
  long off1, lim1, off2, lim2;
  bool need_min;
};

struct Split {
  long x, y;  // absolute indices into a and b
  bool min_lo, min_hi;
  bool found;
  // A second split point after the first, when both ends of a bounded
  // search made progress: the stretch between the two is searched again
  // under the bound, the stretches outside them exactly.
  bool has_far = false;
  long far_x = 0, far_y = 0;
};

class Search {
 public:
  // No box is larger than the whole input, so no bisection runs more than
  // (n + m + 1) / 2 rounds; each round reaches one diagonal further.
  Search(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, long max_cost,
         std::vector<char>& changed_a, std::vector<char>& changed_b)
      : a_(a),
        b_(b),
        max_cost_(max_cost),
        forward_(reach_for(a.size(), b.size())),
        backward_(reach_for(a.size(), b.size())),
        changed_a_(changed_a),
        changed_b_(changed_b) {}

  void run() {
    std::vector<Box> stack{
        {0, static_cast<long>(a_.size()), 0, static_cast<long>(b_.size()), false}};
    while (!stack.empty()) {
      Box box = stack.back();
      stack.pop_back();
      while (box.off1 < box.lim1 && box.off2 < box.lim2 && a_[box.off1] == b_[box.off2]) {
        ++box.off1;
        ++box.off2;
      }
      while (box.off1 < box.lim1 && box.off2 < box.lim2 && a_[box.lim1 - 1] == b_[box.lim2 - 1]) {
        --box.lim1;
        --box.lim2;
      }
      if (box.off1 == box.lim1) {
        for (long j = box.off2; j < box.lim2; ++j) changed_b_[j] = 1;
      } else if (box.off2 == box.lim2) {
        for (long i = box.off1; i < box.lim1; ++i) changed_a_[i] = 1;
      } else {
        if (box.need_min && exact_by_table(box)) continue;
        const Split split = bisect(box);
        if (!split.found) {
          for (long i = box.off1; i < box.lim1; ++i) changed_a_[i] = 1;
          for (long j = box.off2; j < box.lim2; ++j) changed_b_[j] = 1;
          continue;
        }
        if (split.has_far) {
          stack.push_back({split.far_x, box.lim1, split.far_y, box.lim2, true});
          stack.push_back({split.x, split.far_x, split.y, split.far_y, false});
          stack.push_back({box.off1, split.x, box.off2, split.y, true});
          continue;
        }
        stack.push_back({split.x, box.lim1, split.y, box.lim2, split.min_hi});
        stack.push_back({box.off1, split.x, box.off2, split.y, split.min_lo});
      }
    }
  }

 private:
  // An exact stretch small enough for a table of common-subsequence
  // lengths: filling it costs less than the bisections would. Marks the
  // changed lines and returns true, or returns false for a larger box.
  bool exact_by_table(const Box& box) {
    constexpr long kMaxCells = 1L << 18;
    const long n = box.lim1 - box.off1;
    const long m = box.lim2 - box.off2;
    if (n * m > kMaxCells) return false;
    const std::uint32_t* const a = a_.data() + box.off1;
    const std::uint32_t* const b = b_.data() + box.off2;
    const long width = m + 1;
    // Only the last row and column are read before they are written.
    table_.resize(std::max(table_.size(), static_cast<std::size_t>((n + 1) * width)));
    std::uint32_t* const t = table_.data();
    std::fill(t + n * width, t + (n + 1) * width, 0u);
    for (long i = 0; i < n; ++i) t[i * width + m] = 0;
    for (long i = n - 1; i >= 0; --i) {
      std::uint32_t* const row = t + i * width;
      const std::uint32_t* const below = row + width;
      for (long j = m - 1; j >= 0; --j) {
        row[j] = a[i] == b[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
      }
    }
    long i = 0, j = 0;
    while (i < n && j < m) {
      if (a[i] == b[j]) {
        ++i;
        ++j;
      } else if (t[(i + 1) * width + j] < t[i * width + j + 1]) {
        changed_b_[box.off2 + j++] = 1;
      } else {
        changed_a_[box.off1 + i++] = 1;
      }
    }
    for (; i < n; ++i) changed_a_[box.off1 + i] = 1;
    for (; j < m; ++j) changed_b_[box.off2 + j] = 1;
    return true;
  }

  static long reach_for(std::size_t n, std::size_t m) {
    return static_cast<long>((n + m + 1) / 2) + 2;
  }

  // Forward paths run from (off1, off2), backward paths from (lim1, lim2),
  // in coordinates local to the box; x counts old lines, y new lines, and
  // diagonal k = x - y. On equal reach a deletion is taken before an
  // insertion.
  //
  // Cells hold -1 for "not reached". Round d reads only diagonals within
  // -(d - 1) .. d - 1 of its own direction, and the meeting tests read the
  // other direction within the cells it has set up so far. Every cell from
  // -(d + 1) to d + 1 has been set up by then: round d sets the two beyond
  // its frontier to -1 before it starts, and writes the rest itself.
  Split bisect(const Box& box) {
    const long n = box.lim1 - box.off1;
    const long m = box.lim2 - box.off2;
    const long delta = n - m;
    const bool odd = (delta & 1) != 0;
    const long max_d = (n + m + 1) / 2;
    const std::uint32_t* const a = a_.data() + box.off1;
    const std::uint32_t* const b = b_.data() + box.off2;
    std::int32_t* const fwd = forward_.mid();
    std::int32_t* const bwd = backward_.mid();
    long k1start = 0, k1end = 0, k2start = 0, k2end = 0;

    for (long d = 0; d <= max_d; ++d) {
      fwd[-d - 1] = fwd[d + 1] = -1;
      bwd[-d - 1] = bwd[d + 1] = -1;
      if (d == 0) fwd[1] = bwd[1] = 0;  // the virtual step onto the start

      for (long k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
        long x1 =
            (k1 == -d || (k1 != d && fwd[k1 - 1] < fwd[k1 + 1])) ? fwd[k1 + 1] : fwd[k1 - 1] + 1;
        long y1 = x1 - k1;
        while (x1 < n && y1 < m && a[x1] == b[y1]) {
          ++x1;
          ++y1;
        }
        fwd[k1] = static_cast<std::int32_t>(x1);
        if (x1 > n) {
          k1end += 2;
        } else if (y1 > m) {
          k1start += 2;
        } else if (odd) {
          // The backward direction has set up -d .. d so far.
          const long k2 = delta - k1;
          if (k2 >= -d && k2 <= d && bwd[k2] != -1 && x1 >= n - bwd[k2]) {
            return {box.off1 + x1, box.off2 + y1, box.need_min, box.need_min, true};
          }
        }
      }
      for (long k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
        long x2 =
            (k2 == -d || (k2 != d && bwd[k2 - 1] < bwd[k2 + 1])) ? bwd[k2 + 1] : bwd[k2 - 1] + 1;
        long y2 = x2 - k2;
        while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) {
          ++x2;
          ++y2;
        }
        bwd[k2] = static_cast<std::int32_t>(x2);
        if (x2 > n) {
          k2end += 2;
        } else if (y2 > m) {
          k2start += 2;
        } else if (!odd) {
          // The forward direction has set up -(d + 1) .. d + 1.
          const long k1 = delta - k2;
          if (k1 >= -d - 1 && k1 <= d + 1 && fwd[k1] != -1) {
            const long x1 = fwd[k1];
            if (x1 >= n - x2) {
              return {box.off1 + x1, box.off2 + x1 - k1, box.need_min, box.need_min, true};
            }
          }
        }
      }
      if (!box.need_min && d >= max_cost_) return settle(box, d, k1start, k1end, k2start, k2end);
    }
    return {0, 0, false, false, false};
  }

  // The cost bound is reached: split at the furthest point that either end
  // has reached inside the box. The stretch behind that point costs at most
  // `d` and is solved exactly; the rest is searched again under the bound.
  Split settle(const Box& box, long d, long k1start, long k1end, long k2start, long k2end) const {
    const long n = box.lim1 - box.off1;
    const long m = box.lim2 - box.off2;
    const std::int32_t* const fwd = forward_.mid();
    const std::int32_t* const bwd = backward_.mid();
    long best_forward = -1, fx = 0;
    for (long k = -d + k1start; k <= d - k1end; k += 2) {
      const long x = fwd[k];
      const long y = x - k;
      if (x < 0 || x > n || y < 0 || y > m) continue;
      if (x + y > best_forward) {
        best_forward = x + y;
        fx = x;
      }
    }
    long best_backward = -1, bx = 0;
    for (long k = -d + k2start; k <= d - k2end; k += 2) {
      const long x = bwd[k];
      const long y = x - k;
      if (x < 0 || x > n || y < 0 || y > m) continue;
      if (x + y > best_backward) {
        best_backward = x + y;
        bx = x;
      }
    }
    if (best_forward <= 0 && best_backward <= 0) return {0, 0, false, false, false};
    // Each end's stretch costs at most `d`. When the two stretches do not
    // overlap, keep both: the work of both ends is used, not just the
    // further one's.
    const long near_x = fx, near_y = best_forward - fx;
    const long far_x = n - bx, far_y = m - (best_backward - bx);
    if (best_forward > 0 && best_backward > 0 && near_x <= far_x && near_y <= far_y) {
      Split split{box.off1 + near_x, box.off2 + near_y, true, true, true};
      split.has_far = true;
      split.far_x = box.off1 + far_x;
      split.far_y = box.off2 + far_y;
      return split;
    }
    if (best_forward >= best_backward) {
      return {box.off1 + fx, box.off2 + (best_forward - fx), true, false, true};
    }
    return {box.off1 + (n - bx), box.off2 + (m - (best_backward - bx)), false, true, true};
  }

  std::span<const std::uint32_t> a_, b_;
  long max_cost_;
  Frontier forward_, backward_;
  std::vector<std::uint32_t> table_;
  std::vector<char>& changed_a_;
  std::vector<char>& changed_b_;
};

// The lines that take part in the search, and where they came from; every
// other line is marked changed.
struct Kept {
  bool all = true;  // every line takes part; `ids` and `origin` stay empty
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> origin;
};

// A line whose text never occurs on the other side can only be deleted or
// inserted; leaving it out changes no common subsequence. Every other line
// stays, however often it recurs: leaving out a frequent line on one side
// only would make it unmatchable on the other.
Kept keep_searchable(std::span<const std::uint32_t> lines,
                     const std::vector<std::uint32_t>& other_counts, std::span<char> changed) {
  Kept kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (other_counts[lines[i]] != 0) {
      if (!kept.all) {
        kept.ids.push_back(lines[i]);
        kept.origin.push_back(static_cast<std::uint32_t>(i));
      }
      continue;
    }
    if (kept.all) {
      // The first line left out: from here on the kept ones are listed.
      kept.all = false;
      kept.ids.assign(lines.begin(), lines.begin() + static_cast<long>(i));
      kept.origin.resize(i);
      for (std::size_t k = 0; k < i; ++k) kept.origin[k] = static_cast<std::uint32_t>(k);
    }
    changed[i] = 1;
  }
  return kept;
}

}  // namespace

Changes myers_changes(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                      std::uint32_t max_cost) {
  Changes changes;
  changes.old_changed.assign(a.size(), 0);
  changes.new_changed.assign(b.size(), 0);

  // The common ends match as they are; only the middle is examined.
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  a = a.subspan(prefix, a.size() - prefix - suffix);
  b = b.subspan(prefix, b.size() - prefix - suffix);
  const std::span<char> changed_a = std::span<char>(changes.old_changed).subspan(prefix, a.size());
  const std::span<char> changed_b = std::span<char>(changes.new_changed).subspan(prefix, b.size());

  std::uint32_t id_count = 0;
  for (const std::uint32_t id : a) id_count = std::max(id_count, id + 1);
  for (const std::uint32_t id : b) id_count = std::max(id_count, id + 1);
  std::vector<std::uint32_t> in_a(id_count, 0), in_b(id_count, 0);
  for (const std::uint32_t id : a) ++in_a[id];
  for (const std::uint32_t id : b) ++in_b[id];

  Kept kept_a = keep_searchable(a, in_b, changed_a);
  Kept kept_b = keep_searchable(b, in_a, changed_b);
  in_a = {};
  in_b = {};
  const std::span<const std::uint32_t> search_a =
      kept_a.all ? a : std::span<const std::uint32_t>(kept_a.ids);
  const std::span<const std::uint32_t> search_b =
      kept_b.all ? b : std::span<const std::uint32_t>(kept_b.ids);

  const long bound = max_cost != 0 ? static_cast<long>(max_cost)
                                   : std::max(256L, static_cast<long>(std::sqrt(static_cast<double>(
                                                        search_a.size() + search_b.size() + 3))));
  std::vector<char> search_changed_a(search_a.size(), 0), search_changed_b(search_b.size(), 0);
  Search(search_a, search_b, bound, search_changed_a, search_changed_b).run();
  for (std::size_t i = 0; i < search_changed_a.size(); ++i) {
    if (search_changed_a[i]) changed_a[kept_a.all ? i : kept_a.origin[i]] = 1;
  }
  for (std::size_t j = 0; j < search_changed_b.size(); ++j) {
    if (search_changed_b[j]) changed_b[kept_b.all ? j : kept_b.origin[j]] = 1;
  }
  return changes;
}

std::vector<LineOp> myers_ops(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                              std::uint32_t max_cost) {
  const Changes changes = myers_changes(a, b, max_cost);
  const std::vector<char>& changed_a = changes.old_changed;
  const std::vector<char>& changed_b = changes.new_changed;
  // The unchanged lines of both sides pair up one to one, in order.
  std::vector<LineOp> ops;
  ops.reserve(a.size() + b.size());
  std::uint32_t i = 0, j = 0;
  const auto n = static_cast<std::uint32_t>(a.size());
  const auto m = static_cast<std::uint32_t>(b.size());
  while (i < n || j < m) {
    if (i < n && j < m && !changed_a[i] && !changed_b[j]) {
      ops.push_back({LineOp::Kind::Equal, i++, j++});
      continue;
    }
    const std::uint32_t before = i + j;
    while (i < n && (changed_a[i] || j == m)) ops.push_back({LineOp::Kind::Delete, i++, 0});
    while (j < m && (changed_b[j] || i == n)) ops.push_back({LineOp::Kind::Insert, 0, j++});
    if (i + j == before) {
      // Unreachable when the search is sound; never loop forever on a bug.
      if (i < n) ops.push_back({LineOp::Kind::Delete, i++, 0});
      if (j < m) ops.push_back({LineOp::Kind::Insert, 0, j++});
    }
  }
  return ops;
}

}  // namespace morv_git::detail
