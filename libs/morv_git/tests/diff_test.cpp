#include "morv_git/diff.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_system.hpp"
#include "git_sandbox.hpp"

namespace morv_git {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using R = RowKind;
constexpr std::size_t kCap = VersionContent::kCompareCap;

TEST(TextLinesTest, Splitting) {
  struct Case {
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\nb\r", {"a\r", "b\r"}},  // one CR goes with the LF; a last line keeps its CR
      {"\n\nx", {"", "", "x"}},
      {"caf\xC3\xA9\n\xFF\n", {"caf\xC3\xA9", "\xEF\xBF\xBD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(diff::text_lines(c.bytes), c.expected) << c.bytes;
}

TEST(GitPathTest, OrdinaryComponentsJoinedWithSlashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b.txt", "a/b.txt"},
      {"./a//b/", "a/b"},
      {"/abs/x", "abs/x"},
      {"a/../b", "a/b"},
      {"..", ""},
      {"", ""},
      // git is given the name's own bytes
      {"d\xFF/f", "d\xFF/f"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(diff::git_path(path), expected) << path;
}

TEST(VersionContentTest, KeepsOnlyTheHeadButCountsAndScansAll) {
  VersionContent content;
  const std::string chunk(1'000'000, 'x');
  for (int i = 0; i < 5; ++i) content.append(chunk);
  EXPECT_FALSE(content.has_nul());
  content.append(std::string_view("\0", 1));
  EXPECT_EQ(content.length(), 5'000'001u);
  EXPECT_EQ(content.head().size(), kCap + 1);
  EXPECT_TRUE(content.has_nul());
  EXPECT_TRUE(content.over_cap());
}

TEST(CompareVersionsTest, BinaryAndSizeCaps) {
  const std::string line = "0123456789abcde\n";  // 16 bytes, so 2 MiB is whole lines
  const std::string two_mib = [&] {
    std::string s;
    while (s.size() < kCap) s += line;
    return s;
  }();
  ASSERT_EQ(two_mib.size(), kCap);

  struct Case {
    const char* name;
    std::string old_bytes, new_bytes;
    bool binary, truncated;
    std::size_t rows;
  };
  const Case cases[] = {
      {"exactly 2 MiB is not truncated", "", two_mib, false, false, kCap / 16},
      {"one byte more is, and the byte is not compared", "", two_mib + "Z", false, true, kCap / 16},
      {"a NUL beyond 2 MiB still makes it binary", two_mib + "xx" + std::string(1, '\0'), "a\n",
       true, true, 0},
      {"a NUL in the new side", "a\n", std::string("a\0b", 3), true, false, 0},
      {"CRLF equals LF", "a\r\nb\r\n", "a\nb\n", false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result =
        diff::compare_versions(VersionContent::of(c.old_bytes), VersionContent::of(c.new_bytes));
    EXPECT_EQ(result.binary, c.binary);
    EXPECT_EQ(result.truncated, c.truncated);
    EXPECT_EQ(result.rows.size(), c.rows);
    for (const DiffRow& row : result.rows) {
      const R expected = c.old_bytes.empty() ? R::added : R::context;
      ASSERT_EQ(row.kind, expected);
    }
  }

  // A cut inside a line leaves a partial last line.
  const std::string three_mib =
      two_mib.substr(0, kCap - 16) + "partial line that is cut\n" + two_mib;
  const auto cut = diff::compare_versions(VersionContent::of(""), VersionContent::of(three_mib));
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.rows.back().new_text, "partial line tha");
}

class FileDiffTest : public testing::GitSandbox {};

DiffRow row(R kind, std::optional<std::uint32_t> o, std::optional<std::string_view> ot,
            std::optional<std::uint32_t> n, std::optional<std::string_view> nt) {
  return DiffRow{o, n, std::move(ot), std::move(nt), kind};
}

TEST_F(FileDiffTest, VersionsOfEachKind) {
  const fs::path repo =
      make_repo("r", {{"mod.txt", "a\nb\nc\n"}, {"del.txt", "x\ny\n"}, {"old name", "p\nq\n"}});
  testing::write_file(repo / "mod.txt", "a\nx\nc\nd\n");
  fs::remove(repo / "del.txt");
  run(repo, {"mv", "old name", "new name"});
  testing::write_file(repo / "new name", "p\nQ\n");
  testing::write_file(repo / "untracked.txt", "u1\nu2\n");
  fs::create_symlink("../target/\xFF", repo / "link");
  fs::create_directories(repo / "sub");

  const auto none = std::nullopt;
  struct Case {
    ChangedFile file;
    std::vector<DiffRow> rows;
  };
  const Case cases[] = {
      {{"mod.txt", none, U' ', U'M', ChangeKind::modified},
       {row(R::context, 1, "a", 1, "a"), row(R::changed, 2, "b", 2, "x"),
        row(R::context, 3, "c", 3, "c"), row(R::added, none, none, 4, "d")}},
      {{"del.txt", none, U' ', U'D', ChangeKind::deleted},
       {row(R::removed, 1, "x", none, none), row(R::removed, 2, "y", none, none)}},
      {{"new name", "old name", U'R', U'M', ChangeKind::renamed},
       {row(R::context, 1, "p", 1, "p"), row(R::changed, 2, "q", 2, "Q")}},
      {{"untracked.txt", none, U'?', U'?', ChangeKind::untracked},
       {row(R::added, none, none, 1, "u1"), row(R::added, none, none, 2, "u2")}},
      // An added file's HEAD version is not even asked for.
      {{"mod.txt", none, U'A', U' ', ChangeKind::added},
       {row(R::added, none, none, 1, "a"), row(R::added, none, none, 2, "x"),
        row(R::added, none, none, 3, "c"), row(R::added, none, none, 4, "d")}},
      {{"link", none, U'?', U'?', ChangeKind::untracked},
       {row(R::added, none, none, 1, "../target/\xEF\xBF\xBD")}},
      {{"sub", none, U'?', U'?', ChangeKind::untracked},
       {row(R::added, none, none, 1, "(directory or git submodule)")}},
      // Not in HEAD: the old side is simply empty.
      {{"untracked.txt", none, U' ', U'M', ChangeKind::modified},
       {row(R::added, none, none, 1, "u1"), row(R::added, none, none, 2, "u2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.path);
    const auto result = diff::file_diff(repo, c.file);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->file, c.file);
    EXPECT_EQ(result->rows, c.rows);
    EXPECT_FALSE(result->binary);
    EXPECT_FALSE(result->truncated);
  }
}

// File names are bytes: a name that is not UTF-8 must reach the same file
// from the status listing to both versions of its diff.
TEST_F(FileDiffTest, NamesThatAreNotUtf8ReachTheirFiles) {
  const fs::path repo = make_repo("r", {{"caf\xE9.txt", "a\nb\n"}, {"plain.txt", "p\nq\n"}});
  testing::write_file(repo / "caf\xE9.txt", "a\nB\n");
  run(repo, {"mv", "plain.txt", "ren\xE9\xFF.txt"});
  testing::write_file(repo / "ren\xE9\xFF.txt", "p\nq\nr\n");
  testing::write_file(repo / "new\x80.txt", "n\n");

  const auto changes = diff::worktree_changes(repo);
  ASSERT_TRUE(changes) << changes.error().message();
  const auto none = std::nullopt;
  struct Case {
    ChangedFile file;
    const char* shown;
    std::vector<DiffRow> rows;
  };
  const Case cases[] = {
      {{"caf\xE9.txt", none, U' ', U'M', ChangeKind::modified},
       "caf\uFFFD.txt",
       {row(R::context, 1, "a", 1, "a"), row(R::changed, 2, "b", 2, "B")}},
      {{"new\x80.txt", none, U'?', U'?', ChangeKind::untracked},
       "new\uFFFD.txt",
       {row(R::added, none, none, 1, "n")}},
      {{"ren\xE9\xFF.txt", "plain.txt", U'R', U'M', ChangeKind::renamed},
       "ren\uFFFD\uFFFD.txt",
       {row(R::context, 1, "p", 1, "p"), row(R::context, 2, "q", 2, "q"),
        row(R::added, none, none, 3, "r")}},
  };
  ASSERT_EQ(changes->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.shown);
    EXPECT_EQ((*changes)[i], c.file);
    EXPECT_EQ(display_path(c.file.path), c.shown);
    const auto result = diff::file_diff(repo, (*changes)[i]);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->rows, c.rows);
  }

  // The old side of a rename is read by its own bytes too.
  run(repo, {"commit", "-q", "-am", "second"});
  run(repo, {"mv", "ren\xE9\xFF.txt", "back.txt"});
  const auto renamed_back = diff::worktree_changes(repo);
  ASSERT_TRUE(renamed_back) << renamed_back.error().message();
  ASSERT_EQ(renamed_back->size(), 2u);  // and the untracked file
  const ChangedFile& back = renamed_back->front();
  EXPECT_EQ(back, (ChangedFile{"back.txt", "ren\xE9\xFF.txt", U'R', U' ', ChangeKind::renamed}));
  const auto result = diff::file_diff(repo, back);
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_EQ(result->rows.size(), 3u);
  for (const DiffRow& r : result->rows) EXPECT_EQ(r.kind, R::context);
}

TEST_F(FileDiffTest, LargeAndBinaryHeadVersionsStream) {
  std::string big;
  for (int i = 0; big.size() <= 3 * 1024 * 1024; ++i) big += "line " + std::to_string(i) + "\n";
  const fs::path repo =
      make_repo("r", {{"big.txt", big}, {"bin.dat", std::string(kCap + 10, 'b') + '\0'}});
  fs::remove(repo / "big.txt");
  testing::write_file(repo / "bin.dat", "now text\n");

  const auto removed =
      diff::file_diff(repo, {"big.txt", std::nullopt, U' ', U'D', ChangeKind::deleted});
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_TRUE(removed->truncated);
  EXPECT_FALSE(removed->binary);
  const Lines compared = diff::text_lines(std::string_view(big).substr(0, kCap));
  ASSERT_EQ(removed->rows.size(), compared.size());
  EXPECT_EQ(removed->rows.back().old_text, compared.back());

  const auto binary =
      diff::file_diff(repo, {"bin.dat", std::nullopt, U' ', U'M', ChangeKind::modified});
  ASSERT_TRUE(binary) << binary.error().message();
  EXPECT_TRUE(binary->binary);
  EXPECT_TRUE(binary->truncated);
  EXPECT_TRUE(binary->rows.empty());
}

TEST_F(FileDiffTest, RefusedPathsAndUnreadableEntries) {
  const fs::path repo = make_repo("r");
  ASSERT_EQ(::mkfifo((repo / "pipe").c_str(), 0644), 0);
  struct Case {
    ChangedFile file;
    std::string message;
  };
  const Case cases[] = {
      {{"..", std::nullopt, U'?', U'?', ChangeKind::untracked},
       "invalid worktree-relative path: .."},
      {{"/etc/passwd", std::nullopt, U'?', U'?', ChangeKind::untracked},
       "invalid worktree-relative path: /etc/passwd"},
      {{"", std::nullopt, U'?', U'?', ChangeKind::untracked}, "invalid worktree-relative path: "},
      {{"a/../../x", std::nullopt, U' ', U'M', ChangeKind::modified},
       "invalid worktree-relative path: a/../../x"},
      {{"ok.txt", "../up", U'R', U' ', ChangeKind::renamed},
       "invalid worktree-relative path: ../up"},
      // The text shows the path; its bytes need not be UTF-8.
      {{"ok.txt", "caf\xE9/../../up", U'R', U' ', ChangeKind::renamed},
       "invalid worktree-relative path: caf\xEF\xBF\xBD/../../up"},
      {{"vanished.txt", std::nullopt, U' ', U'M', ChangeKind::modified},
       "io: No such file or directory"},
      // A FIFO would block a reader forever: refused at once, by name.
      {{"pipe", std::nullopt, U'?', U'?', ChangeKind::untracked},
       "io: not a regular file: " + (repo / "pipe").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.path);
    const auto result = diff::file_diff(repo, c.file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.message);
  }
  // A missing git only makes the old side empty.
  env_.set("PATH", (root() / "nowhere").string());
  const auto without_git =
      diff::file_diff(repo, {"README", std::nullopt, U' ', U'M', ChangeKind::modified});
  ASSERT_TRUE(without_git);
  EXPECT_EQ(without_git->rows.size(), 1u);
  EXPECT_EQ(without_git->rows[0].kind, R::added);
}

TEST(ReadWorktreeEntryTest, CharacterDeviceIsRefusedAtOnce) {
  const auto result = diff::read_worktree_entry("/dev/zero");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "io: not a regular file: /dev/zero");
}

// File-system failures a real system rarely produces on demand.
class FakeFileSystem final : public detail::FileSystem {
 public:
  struct Source final : detail::FileSource {
    Source(std::size_t chunks, bool fail_after) : left(chunks), fail(fail_after) {}
    std::expected<std::size_t, std::error_code> read(char* buffer, std::size_t size) override {
      if (left == 0) {
        if (fail) return std::unexpected(std::make_error_code(std::errc::io_error));
        return 0;
      }
      --left;
      const std::size_t n = std::min<std::size_t>(size, 1000);
      std::fill(buffer, buffer + n, 'y');
      return n;
    }
    std::size_t left;
    bool fail;
  };

  detail::EntryType type = detail::EntryType::regular;
  std::optional<std::errc> link_error, open_error;
  std::size_t chunks = 0;
  bool fail_reading = false;

  std::expected<detail::EntryType, std::error_code> entry_type(const fs::path&) const override {
    return type;
  }
  std::expected<std::string, std::error_code> read_link(const fs::path&) const override {
    if (link_error) return std::unexpected(std::make_error_code(*link_error));
    return "target";
  }
  std::expected<std::unique_ptr<detail::FileSource>, std::error_code> open_regular(
      const fs::path&) const override {
    if (open_error) return std::unexpected(std::make_error_code(*open_error));
    return std::make_unique<Source>(chunks, fail_reading);
  }
};

TEST(ReadWorktreeEntryTest, FailuresAreIo) {
  FakeFileSystem fake;
  fake.open_error = std::errc::permission_denied;
  EXPECT_EQ(detail::read_worktree_entry(fake, "f").error().message(), "io: Permission denied");

  fake.open_error.reset();
  fake.chunks = 3;
  fake.fail_reading = true;
  EXPECT_EQ(detail::read_worktree_entry(fake, "f").error().message(), "io: Input/output error");

  fake.type = detail::EntryType::symlink;
  fake.link_error = std::errc::io_error;
  EXPECT_EQ(detail::read_worktree_entry(fake, "f").error().message(), "io: Input/output error");
}

TEST(ReadWorktreeEntryTest, LargeFilesStreamInBoundedMemory) {
  FakeFileSystem fake;
  fake.chunks = 5'000;  // 5 MB in 1000-byte reads
  const auto content = detail::read_worktree_entry(fake, "f");
  ASSERT_TRUE(content);
  EXPECT_EQ(content->length(), 5'000'000u);
  EXPECT_EQ(content->head().size(), kCap + 1);
  EXPECT_TRUE(content->over_cap());
}

}  // namespace
}  // namespace morv_git
