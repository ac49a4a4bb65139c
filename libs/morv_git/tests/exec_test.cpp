#include "morv_git/exec.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "git_sandbox.hpp"
#include "morv_testing/fake_process_runner.hpp"
#include "run_git.hpp"

namespace morv_git {
namespace {

namespace fs = std::filesystem;
using testing::GitSandbox;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ExecTest : public GitSandbox {};

TEST_F(ExecTest, RunsRealGitInTheDirectory) {
  const auto repo = make_repo("r");
  fs::create_directories(repo / "sub");
  const auto out = exec::git(repo / "sub", {"rev-parse", "--show-prefix"});
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "sub/\n");  // trailing line feed kept
  EXPECT_TRUE(exec::git_ok(repo, {"status"}));
  const auto failed = exec::git_ok(root(), {"rev-parse", "--show-toplevel"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), GitError::Kind::CommandFailed);
  EXPECT_EQ(failed.error().status(), 128);
  EXPECT_THAT(failed.error().stderr_text(), StartsWith("fatal: not a git repository"));
}

// What stand-in gits print and how they end, against what each form returns.
TEST_F(ExecTest, StandInOutcomes) {
  struct Case {
    const char* name;
    const char* script;
    std::optional<std::string> bytes;  // git_bytes on success
    std::optional<std::string> text;   // git on success
    std::optional<GitError> error;
  };
  const Case cases[] = {
      {"white-space-only stderr trims to empty",
       "printf ' \\n\\t\\r\\n' >&2; exit 1",
       {},
       {},
       GitError::command_failed(1, "")},
      {"stderr trimmed at both ends",
       "printf '\\n  fatal: nope  \\n' >&2; exit 3",
       {},
       {},
       GitError::command_failed(3, "fatal: nope")},
      {"warnings on success are dropped",
       "echo warning >&2; printf 'out\\n'",
       "out\n",
       "out\n",
       {}},
      {"non-UTF-8 output",
       "printf 'a\\377b\\n'",
       "a\377b\n",
       "a\xEF\xBF\xBD"
       "b\n",
       {}},
      {"signal death is -1, never the signal",
       "echo dying >&2; kill -9 $$",
       {},
       {},
       GitError::command_failed(-1, "dying")},
      {"non-UTF-8 stderr decoded lossily",
       "printf 'bad \\377' >&2; exit 2",
       {},
       {},
       GitError::command_failed(2, "bad \xEF\xBF\xBD")},
      {"standard input is the null device", "cat; echo done", "done\n", "done\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_fake_git(c.script);
    const auto bytes = exec::git_bytes(root(), {"x"});
    const auto text = exec::git(root(), {"x"});
    const auto ok = exec::git_ok(root(), {"x"});
    if (c.error) {
      ASSERT_FALSE(bytes);
      EXPECT_EQ(bytes.error(), *c.error);
      EXPECT_EQ(text.error(), *c.error);
      EXPECT_EQ(ok.error(), *c.error);
    } else {
      ASSERT_TRUE(bytes) << bytes.error().message();
      EXPECT_EQ(*bytes, *c.bytes);
      EXPECT_EQ(*text, *c.text);
      EXPECT_TRUE(ok);
    }
  }
}

TEST_F(ExecTest, ArgumentsReachGitVerbatimWithoutAShell) {
  use_fake_git("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; pwd");
  const fs::path dir = root() / "work dir";
  fs::create_directories(dir);
  const auto out = exec::git(dir, {"a b", "$HOME", "; echo hi", "*", ""});
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out,
            "[--no-optional-locks]\n[a b]\n[$HOME]\n[; echo hi]\n[*]\n[]\n" + dir.string() + "\n");
}

// A status run refreshes the index and writes it back under index.lock when
// it may; a user's git command starting meanwhile (a commit, a worktree
// removal) would then find the lock taken and fail. Ours must leave every
// index alone, the linked worktrees' included.
TEST_F(ExecTest, ReadingCommandsTakeNoLockAUsersGitNeeds) {
  const fs::path repo = make_repo("r");
  const fs::path linked = root() / "linked";
  run(repo, {"worktree", "add", "-q", "-b", "l", linked.native()});
  struct Index {
    fs::path file;
    struct stat before {};
  } indexes[] = {{repo / ".git" / "index"}, {repo / ".git" / "worktrees" / "linked" / "index"}};
  // Stat data that no longer matches the index makes git want to refresh it.
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(repo / "README", an_hour_ago);
  fs::last_write_time(linked / "README", an_hour_ago);
  for (Index& index : indexes) ASSERT_EQ(::stat(index.file.c_str(), &index.before), 0);

  ASSERT_TRUE(exec::git_ok(repo, {"status"}));
  ASSERT_TRUE(exec::git_ok(linked, {"status", "--porcelain=v1"}));

  for (const Index& index : indexes) {
    struct stat after {};
    ASSERT_EQ(::stat(index.file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, index.before.st_ino) << index.file << " was rewritten";
    EXPECT_EQ(after.st_mtim.tv_nsec, index.before.st_mtim.tv_nsec) << index.file;
  }
}

TEST_F(ExecTest, InheritsTheEnvironmentUnchanged) {
  env_.set("MORV_TEST_MARK", "marked");
  use_fake_git("printf '%s' \"$MORV_TEST_MARK\"");
  EXPECT_EQ(exec::git(root(), {}).value_or("?"), "marked");
}

// Git writing megabytes to standard error before its standard output would
// block forever if the pipes were read one after the other.
TEST_F(ExecTest, DrainsBothPipesTogether) {
  use_fake_git(
      "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
      "head -c 4000000 /dev/zero | tr '\\0' o\n"
      "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
      "exit ${FAIL:-0}");
  const auto out = exec::git_bytes(root(), {});
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(out->size(), 4000000u);
  EXPECT_EQ(out->find_first_not_of('o'), std::string::npos);

  env_.set("FAIL", "1");
  const auto failed = exec::git_bytes(root(), {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().stderr_text().size(), 6000000u);
}

TEST_F(ExecTest, StartFailures) {
  // No git anywhere on PATH.
  const fs::path empty = root() / "empty-bin";
  fs::create_directories(empty);
  env_.set("PATH", empty.string());
  EXPECT_EQ(exec::git(root(), {"status"}).error(), GitError::git_not_found());

  // A git that cannot be executed is not a missing git.
  use_fake_git("exit 0", /*keep_system_path=*/false);
  ::chmod((root() / "fake-bin" / "git").c_str(), 0644);
  EXPECT_EQ(exec::git_ok(root(), {}).error().message(), "io: Permission denied");
}

// Run from a process whose standard input and error are closed, git's own
// streams must still be the null device and the captured pipe.
TEST_F(ExecTest, RunsWithAStandardDescriptorClosed) {
  use_fake_git("cat; echo out; echo err >&2; exit 1");
  const int saved_in = ::dup(0);
  const int saved_err = ::dup(2);
  ASSERT_GE(saved_in, 0);
  ASSERT_GE(saved_err, 0);
  ::close(0);
  ::close(2);
  const auto result = exec::git(root(), {"status"});
  ::dup2(saved_in, 0);
  ::dup2(saved_err, 2);
  ::close(saved_in);
  ::close(saved_err);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GitError::command_failed(1, "err"));
}

// A worktree deleted by hand must not look like a missing git.
TEST_F(ExecTest, MissingWorkingDirectoryIsIoNotGitNotFound) {
  const auto result = exec::git_ok(root() / "deleted-worktree", {"status"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), GitError::Kind::Io);
  EXPECT_EQ(result.error().message(), "io: No such file or directory");
}

TEST(ExecMappingTest, OnlyAProgramMissingFromPathIsGitNotFound) {
  using Stage = detail::StartFailure::Stage;
  struct Case {
    Stage stage;
    std::errc error;
    std::string message;
  };
  const Case cases[] = {
      {Stage::FindProgram, std::errc::no_such_file_or_directory, "git not found on PATH"},
      {Stage::FindProgram, std::errc::permission_denied, "io: Permission denied"},
      {Stage::EnterDirectory, std::errc::no_such_file_or_directory,
       "io: No such file or directory"},
      {Stage::Start, std::errc::resource_unavailable_try_again,
       "io: Resource temporarily unavailable"},
      {Stage::Collect, std::errc::io_error, "io: Input/output error"},
  };
  for (const Case& c : cases) {
    morv_testing::FakeProcessRunner launcher;
    launcher.script("git", morv_testing::FakeProcessRunner::Outcome::start_fails(c.stage, c.error));
    detail::StringSink sink;
    const auto result = detail::run_git(launcher, "/", {}, sink);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.message);
    if (result.error().kind() == GitError::Kind::Io) {
      EXPECT_EQ(result.error().code(), std::make_error_code(c.error));
    }
  }
}

}  // namespace
}  // namespace morv_git
