#include "morv_git/status.hpp"

#include <gtest/gtest.h>

#include "git_sandbox.hpp"

namespace morv_git {
namespace {

namespace fs = std::filesystem;
using diff::parse_porcelain_status;
using K = ChangeKind;

std::string fields(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) {
    out.append(part);
    out.push_back('\0');
  }
  return out;
}

TEST(StatusParseTest, KindOfEachLetterPair) {
  const std::pair<const char*, ChangeKind> cases[] = {
      {"MM", K::modified}, {" M", K::modified},     {"M ", K::modified},     {"AM", K::added},
      {"A ", K::added},    {"AT", K::added},        {"AD", K::deleted},      {"MD", K::deleted},
      {" D", K::deleted},  {"D ", K::deleted},      {"DD", K::unmerged},     {"DU", K::unmerged},
      {"UD", K::unmerged}, {"UA", K::unmerged},     {"AU", K::unmerged},     {"AA", K::unmerged},
      {"UU", K::unmerged}, {" T", K::type_changed}, {"T ", K::type_changed}, {"??", K::untracked},
      {" A", K::added},    {"MT", K::type_changed}, {"C ", K::copied},       {"R ", K::renamed},
      {"RM", K::renamed},  {"AR", K::renamed},      {"AC", K::copied},       {"DR", K::renamed},
  };
  for (const auto& [xy, kind] : cases) {
    SCOPED_TRACE(xy);
    // Rename and copy letters consume a source field.
    const auto files = parse_porcelain_status(fields({std::string(xy) + " f", "src"}));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].kind, kind);
    EXPECT_EQ(files[0].index_status, static_cast<char32_t>(xy[0]));
    EXPECT_EQ(files[0].worktree_status, static_cast<char32_t>(xy[1]));
  }
}

TEST(StatusParseTest, FieldsAndSourcePaths) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<ChangedFile> expected;
  };
  const Case cases[] = {
      {"empty output", "", {}},
      {"rename takes the next field as its source",
       fields({"R  new.txt", "old.txt", " M other"}),
       {{"new.txt", "old.txt", U'R', U' ', K::renamed},
        {"other", std::nullopt, U' ', U'M', K::modified}}},
      {"rename as the last field has no source",
       fields({"R  new.txt"}),
       {{"new.txt", std::nullopt, U'R', U' ', K::renamed}}},
      {"rename with an empty source field",
       fields({"C  copy", ""}),
       {{"copy", std::nullopt, U'C', U' ', K::copied}}},
      {"ignored, short and path-less fields are skipped",
       fields({"!! ignored", "M", "MM", "MM ", "?? kept"}),
       {{"kept", std::nullopt, U'?', U'?', K::untracked}}},
      {"blanks and non-ASCII letters stay as printed",
       fields({"?? a b/\xC3\xA9t\xC3\xA9.txt"}),
       {{"a b/\xC3\xA9t\xC3\xA9.txt", std::nullopt, U'?', U'?', K::untracked}}},
      {"paths that are not UTF-8 stay byte for byte, a leading continuation byte too",
       fields({"R  caf\xE9.txt", "\x80old", "?? \x80x"}),
       {{"caf\xE9.txt", "\x80old", U'R', U' ', K::renamed},
        {"\x80x", std::nullopt, U'?', U'?', K::untracked}}},
      {"a multi-byte letter that pushes the path off offset 3 is skipped",
       fields({"\xC3\xA9\xC3\xA9 x", "?? y"}),
       {{"y", std::nullopt, U'?', U'?', K::untracked}}},
      {"paths sort by component, not by bytes",
       fields({"?? a.txt", "?? a-b", "?? a/b", "?? a"}),
       {{"a", std::nullopt, U'?', U'?', K::untracked},
        {"a/b", std::nullopt, U'?', U'?', K::untracked},
        {"a-b", std::nullopt, U'?', U'?', K::untracked},
        {"a.txt", std::nullopt, U'?', U'?', K::untracked}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_porcelain_status(c.text), c.expected);
  }
}

class WorktreeChangesTest : public testing::GitSandbox {};

TEST_F(WorktreeChangesTest, ReadsARealWorkingTree) {
  const fs::path repo = make_repo(
      "r", {{"keep.txt", "k\n"}, {"mod.txt", "1\n"}, {"gone.txt", "g\n"}, {"move me.txt", "m\n"}});
  testing::write_file(repo / "mod.txt", "2\n");
  fs::remove(repo / "gone.txt");
  run(repo, {"mv", "move me.txt", "moved.txt"});
  testing::write_file(repo / "new dir/deep/\xC3\xA9.txt", "n\n");
  testing::write_file(repo / "new dir/other.txt", "o\n");

  const auto changes = diff::worktree_changes(repo);
  ASSERT_TRUE(changes) << changes.error().message();
  const std::vector<ChangedFile> expected = {
      {"gone.txt", std::nullopt, U' ', U'D', K::deleted},
      {"mod.txt", std::nullopt, U' ', U'M', K::modified},
      {"moved.txt", "move me.txt", U'R', U' ', K::renamed},
      // Untracked files are listed one by one, never as their directory.
      {"new dir/deep/\xC3\xA9.txt", std::nullopt, U'?', U'?', K::untracked},
      {"new dir/other.txt", std::nullopt, U'?', U'?', K::untracked},
  };
  EXPECT_EQ(*changes, expected);
}

TEST_F(WorktreeChangesTest, GitFailureIsReturned) {
  fs::create_directories(root() / "plain");
  const auto changes = diff::worktree_changes(root() / "plain");
  ASSERT_FALSE(changes);
  EXPECT_EQ(changes.error().kind(), GitError::Kind::CommandFailed);
  EXPECT_EQ(changes.error().status(), 128);
}

}  // namespace
}  // namespace morv_git
