// Compares two files with the diff engine, exactly as the diff view gets
// them (bounded reads, binary and size tests, alignment), and prints the
// rows that are not context, so its work is comparable to a diff program's.
// Usage: morv_git_diff_driver OLD NEW
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <utility>

#include "morv_git/diff.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: morv_git_diff_driver OLD NEW\n", stderr);
    return 2;
  }
  auto old_version = morv_git::diff::read_worktree_entry(argv[1]);
  auto new_version = morv_git::diff::read_worktree_entry(argv[2]);
  if (!old_version || !new_version) {
    fmt::print(stderr, "{}\n",
               (!old_version ? old_version.error() : new_version.error()).message());
    return 1;
  }
  const auto result =
      morv_git::diff::compare_versions(std::move(*old_version), std::move(*new_version));
  std::string out;
  if (result.binary) out += "binary\n";
  for (const morv_git::DiffRow& row : result.rows) {
    if (row.kind == morv_git::RowKind::context) continue;
    if (row.old_text)
      fmt::format_to(std::back_inserter(out), "-{} {}\n", *row.old_line_no, *row.old_text);
    if (row.new_text)
      fmt::format_to(std::back_inserter(out), "+{} {}\n", *row.new_line_no, *row.new_text);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
