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

DiffRow row(R kind, std::optional<std::uint32_t> old_no, std::optional<std::string> old_text,
            std::optional<std::uint32_t> new_no, std::optional<std::string> new_text) {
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
