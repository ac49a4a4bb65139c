#include "morv_git/align.hpp"

#include <gtest/gtest.h>

#include <random>

#include "git_sandbox.hpp"
#include "line_ops.hpp"

namespace morv_git {
namespace {

using diff::align_lines;
using Lines = std::vector<std::string>;
using R = RowKind;

DiffRow row(R kind, std::optional<std::uint32_t> old_no, std::optional<std::string_view> old_text,
            std::optional<std::uint32_t> new_no, std::optional<std::string_view> new_text) {
  return DiffRow{old_no, new_no, std::move(old_text), std::move(new_text), kind};
}

TEST(AlignLinesTest, TableAlignment) {
  struct Case {
    const char* name;
    Lines old_lines, new_lines;
    std::vector<DiffRow> expected;
  };
  const Case cases[] = {
      {"a changed line and an added one",
       {"a", "b", "c"},
       {"a", "x", "c", "d"},
       {row(R::context, 1, "a", 1, "a"), row(R::changed, 2, "b", 2, "x"),
        row(R::context, 3, "c", 3, "c"), row(R::added, std::nullopt, std::nullopt, 4, "d")}},
      {"ties delete before inserting",
       {"p", "q"},
       {"q", "p"},
       {row(R::removed, 1, "p", std::nullopt, std::nullopt), row(R::context, 2, "q", 1, "q"),
        row(R::added, std::nullopt, std::nullopt, 2, "p")}},
      {"a block pairs changed rows first, then the surplus",
       {"a", "b", "c", "z"},
       {"x", "z"},
       {row(R::changed, 1, "a", 1, "x"), row(R::removed, 2, "b", std::nullopt, std::nullopt),
        row(R::removed, 3, "c", std::nullopt, std::nullopt), row(R::context, 4, "z", 2, "z")}},
      {"everything added",
       {},
       {"n1", "n2"},
       {row(R::added, std::nullopt, std::nullopt, 1, "n1"),
        row(R::added, std::nullopt, std::nullopt, 2, "n2")}},
      {"everything removed", {"o1"}, {}, {row(R::removed, 1, "o1", std::nullopt, std::nullopt)}},
      {"nothing", {}, {}, {}},
      {"equality is by bytes",
       {"a ", "A"},
       {"a", "A"},
       {row(R::changed, 1, "a ", 1, "a"), row(R::context, 2, "A", 2, "A")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(align_lines(c.old_lines, c.new_lines), c.expected);
  }
}

Lines numbered(std::size_t count, const std::string& prefix = "line ") {
  Lines lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

// A product of exactly the limit still gets the table and its tie rule.
TEST(AlignLinesTest, TableLimitIsInclusive) {
  Lines old_lines = numbered(1000), new_lines = numbered(1000);
  old_lines[0] = new_lines[1] = "p";
  old_lines[1] = new_lines[0] = "q";
  const auto rows = align_lines(old_lines, new_lines);
  ASSERT_EQ(rows.size(), 1001u);
  EXPECT_EQ(rows[0], row(R::removed, 1, "p", std::nullopt, std::nullopt));
  EXPECT_EQ(rows[1], row(R::context, 2, "q", 1, "q"));
  EXPECT_EQ(rows[2], row(R::added, std::nullopt, std::nullopt, 2, "p"));
  EXPECT_EQ(rows[3], row(R::context, 3, "line 2", 3, "line 2"));
}

// One line inserted at the top must show as one added row at any size;
// pairing by position would show a changed row for every line.
TEST(AlignLinesTest, InsertionAtTheTopBeyondTheTableLimit) {
  for (const std::size_t count : {999u, 1000u, 1001u, 50'000u}) {
    SCOPED_TRACE(count);
    Lines old_lines = numbered(count);
    // Frequent lines between matched ones must keep matching too.
    for (std::size_t i = 0; i < old_lines.size(); i += 3) old_lines[i] = "}";
    Lines new_lines = old_lines;
    new_lines.insert(new_lines.begin(), "inserted");
    const auto rows = align_lines(old_lines, new_lines);
    ASSERT_EQ(rows.size(), count + 1);
    EXPECT_EQ(rows[0], row(R::added, std::nullopt, std::nullopt, 1, "inserted"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].kind, R::context) << i;
      ASSERT_EQ(rows[i].old_line_no, i);
      ASSERT_EQ(rows[i].new_line_no, i + 1);
    }
  }
}

// The rows must number each side 1..n in order, and context rows join
// equal lines.
void expect_consistent(const std::vector<DiffRow>& rows, const Lines& old_lines,
                       const Lines& new_lines) {
  std::uint32_t next_old = 1, next_new = 1;
  for (const DiffRow& r : rows) {
    ASSERT_EQ(r.old_line_no.has_value(), r.old_text.has_value());
    ASSERT_EQ(r.new_line_no.has_value(), r.new_text.has_value());
    if (r.old_line_no) {
      ASSERT_EQ(*r.old_line_no, next_old++);
      ASSERT_EQ(*r.old_text, old_lines[*r.old_line_no - 1]);
    }
    if (r.new_line_no) {
      ASSERT_EQ(*r.new_line_no, next_new++);
      ASSERT_EQ(*r.new_text, new_lines[*r.new_line_no - 1]);
    }
    switch (r.kind) {
      case R::context:
        ASSERT_EQ(r.old_text, r.new_text);
        break;
      case R::changed:
        ASSERT_TRUE(r.old_text && r.new_text);
        break;
      case R::added:
        ASSERT_TRUE(!r.old_text && r.new_text);
        break;
      case R::removed:
        ASSERT_TRUE(r.old_text && !r.new_text);
        break;
    }
  }
  EXPECT_EQ(next_old, old_lines.size() + 1);
  EXPECT_EQ(next_new, new_lines.size() + 1);
}

TEST(AlignLinesTest, LargeInputsAlignScatteredEditsAndUnrelatedFiles) {
  std::mt19937 random(7);
  // Scattered edits in a long file: every untouched line stays context.
  const Lines old_lines = numbered(20'000);
  Lines new_lines = old_lines;
  for (std::size_t i = 100; i < new_lines.size(); i += 2'000) new_lines[i] = "edited";
  new_lines.erase(new_lines.begin() + 5'000);
  new_lines.insert(new_lines.begin() + 15'000, "added");
  auto rows = align_lines(old_lines, new_lines);
  expect_consistent(rows, old_lines, new_lines);
  std::size_t context = 0;
  for (const DiffRow& r : rows) context += r.kind == R::context;
  EXPECT_EQ(context, 20'000u - 10 - 1);

  // Unrelated files with many shared short lines still finish and stay consistent.
  Lines a, b;
  const char* common[] = {"}", "", "{", "return;"};
  for (int i = 0; i < 30'000; ++i) {
    a.push_back(random() % 3 == 0 ? common[random() % 4] : "a" + std::to_string(random()));
    b.push_back(random() % 3 == 0 ? common[random() % 4] : "b" + std::to_string(random()));
  }
  rows = align_lines(a, b);
  expect_consistent(rows, a, b);
}

struct RowCounts {
  std::size_t context = 0, added = 0, removed = 0, changed = 0;
  std::size_t changed_but_equal = 0;  // must stay 0: such a row contradicts its kind
  std::size_t changed_lines() const { return added + removed + 2 * changed; }
};

RowCounts count_rows(const std::vector<DiffRow>& rows) {
  RowCounts counts;
  for (const DiffRow& r : rows) {
    switch (r.kind) {
      case R::context:
        ++counts.context;
        break;
      case R::added:
        ++counts.added;
        break;
      case R::removed:
        ++counts.removed;
        break;
      case R::changed:
        ++counts.changed;
        EXPECT_NE(r.old_text, r.new_text)
            << "a changed row of equal lines, old line " << *r.old_line_no;
        break;
    }
  }
  return counts;
}

// Past the table, repeated lines must still match across the two sides:
// one line seen often on both sides is no reason to show it as changed.
TEST(AlignLinesTest, RepeatedLinesPastTheTableStayContext) {
  struct Case {
    const char* name;
    Lines old_lines, new_lines;
    std::size_t fewest_changed_lines;
  };
  std::vector<Case> cases;
  {
    Case c{
        "one line inserted before every 120th of 1,100 equal lines", Lines(1'100, "same"), {}, {}};
    for (std::size_t i = 0; i < c.old_lines.size(); ++i) {
      if (i % 120 == 119) c.new_lines.push_back("inserted " + std::to_string(i));
      c.new_lines.push_back(c.old_lines[i]);
    }
    c.fewest_changed_lines = 9;
    cases.push_back(std::move(c));
  }
  {
    Case c{"every 50th of 200,000 equal lines edited", Lines(200'000, "same"), {}, {}};
    c.new_lines = c.old_lines;
    for (std::size_t i = 49; i < c.new_lines.size(); i += 50) c.new_lines[i] = std::to_string(i);
    c.fewest_changed_lines = 8'000;
    cases.push_back(std::move(c));
  }
  {
    Case c{"code-like lines with every named line edited", {}, {}, {}};
    for (int i = 0; i < 400; ++i) {
      c.old_lines.insert(c.old_lines.end(), {"u" + std::to_string(i), "}", ""});
      c.new_lines.insert(c.new_lines.end(), {"v" + std::to_string(i), "}", ""});
    }
    c.fewest_changed_lines = 800;
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.old_lines.size() * c.new_lines.size(), diff::kAlignmentLimit);
    const auto rows = align_lines(c.old_lines, c.new_lines);
    expect_consistent(rows, c.old_lines, c.new_lines);
    const RowCounts counts = count_rows(rows);
    EXPECT_EQ(counts.changed_but_equal, 0u);
    EXPECT_EQ(counts.changed_lines(), c.fewest_changed_lines);
  }
}

// The fewest changed lines any alignment can have: every line outside a
// longest common subsequence.
std::size_t minimum_changed_lines(const Lines& a, const Lines& b) {
  std::vector<std::uint32_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      row[j] = a[i] == b[j] ? next[j + 1] + 1 : std::max(next[j], row[j + 1]);
    }
    std::swap(row, next);
  }
  return a.size() + b.size() - 2 * next[0];
}

// Random files of repeated lines, braces, blanks and distinct lines, and
// their edits (insertions every k lines, scattered edits and deletions),
// on both sides of the table limit. Every alignment rebuilds both files,
// never pairs two equal lines as changed, and stays near the fewest
// changed lines: exactly there within the table, within a few percent past it.
TEST(AlignLinesTest, RandomPairsStayNearTheFewestChangedLines) {
  std::mt19937 random(20261215);
  const auto pick = [&](std::size_t below) { return static_cast<std::size_t>(random() % below); };
  const auto line = [&]() -> std::string {
    switch (pick(6)) {
      case 0:
        return "}";
      case 1:
        return "";
      case 2:
        return "  return x;";
      case 3:
        return "{";
      default:
        return "line " + std::to_string(pick(400));
    }
  };
  for (int round = 0; round < 24; ++round) {
    const bool past_table = round % 2 == 1;
    const std::size_t size = past_table ? 1'001 + pick(300) : pick(700);
    Lines old_lines(size);
    for (std::string& l : old_lines) l = line();
    Lines new_lines;
    const std::size_t every = 2 + pick(150);
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
      if (i % every == every - 1) new_lines.push_back(line());
      const std::size_t roll = pick(100);
      if (roll < 3) continue;                                 // deleted
      new_lines.push_back(roll < 8 ? line() : old_lines[i]);  // edited or kept
    }
    if (past_table) {
      ASSERT_GT(old_lines.size() * new_lines.size(), diff::kAlignmentLimit);
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << old_lines.size() << " by "
                                      << new_lines.size() << " lines, insertion every " << every);

    const auto rows = align_lines(old_lines, new_lines);
    expect_consistent(rows, old_lines, new_lines);
    const RowCounts counts = count_rows(rows);
    EXPECT_EQ(counts.changed_but_equal, 0u);
    const std::size_t changed = counts.changed_lines();
    const std::size_t minimum = minimum_changed_lines(old_lines, new_lines);
    if (past_table) {
      EXPECT_LE(changed, minimum + minimum / 25 + 2) << "minimum " << minimum;
    } else {
      EXPECT_EQ(changed, minimum);
    }
  }
}

std::size_t equal_count(const std::vector<detail::LineOp>& ops) {
  std::size_t count = 0;
  for (const auto& op : ops) count += op.kind == detail::LineOp::Kind::Equal;
  return count;
}

// Without a cost bound the linear-space search is exact: it finds a common
// subsequence as long as the table's. With its heuristics every step is
// still sound.
TEST(AlignLinesTest, LinearSearchMatchesTheTableLength) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = random() % 60, m = random() % 60;
    const std::uint32_t alphabet = 1 + random() % 6;
    std::vector<std::uint32_t> a(n), b(m);
    for (auto& x : a) x = random() % alphabet;
    for (auto& x : b) x = random() % alphabet;
    const auto exact = detail::table_ops(a, b);
    for (const std::uint32_t bound : {UINT32_MAX, 0u, 1u, 3u}) {
      const auto ops = detail::myers_ops(a, b, bound);
      std::size_t i = 0, j = 0;
      for (const auto& op : ops) {
        switch (op.kind) {
          case detail::LineOp::Kind::Equal:
            ASSERT_EQ(op.old_index, i++);
            ASSERT_EQ(op.new_index, j++);
            ASSERT_EQ(a[op.old_index], b[op.new_index]);
            break;
          case detail::LineOp::Kind::Delete:
            ASSERT_EQ(op.old_index, i++);
            break;
          case detail::LineOp::Kind::Insert:
            ASSERT_EQ(op.new_index, j++);
            break;
        }
      }
      ASSERT_EQ(i, n);
      ASSERT_EQ(j, m);
      if (bound == UINT32_MAX) {
        ASSERT_EQ(equal_count(ops), equal_count(exact)) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace morv_git
