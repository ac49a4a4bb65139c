// Temporaries that killed saves left beside the state file are removed on
// open; one that may belong to a save still running is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "morv_store/store.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using testing::list_dir;
using testing::TempDir;
using testing::write_file;

// The id of a process that has ended and been reaped.
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

void age_by(const std::filesystem::path& path, std::chrono::seconds age) {
  const auto when = std::chrono::system_clock::now() - age;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
  const timespec times[2] = {{seconds.count(), 0}, {seconds.count(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(StoreLeftovers, OpenRemovesTemporariesOfEndedOrOldSavesOnly) {
  TempDir tmp;
  write_file(tmp / "state.json", R"({"schema_version": 3})");
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  struct Case {
    std::string name;
    std::chrono::seconds age;
    bool removed;
    const char* why;
  } cases[] = {
      {".state.json.tmp-" + dead + "-1765000000000000000", std::chrono::seconds(0), true,
       "its process has ended"},
      {".state.json.tmp-" + alive + "-1765000000000000000", std::chrono::seconds(0), false,
       "its process runs and it is recent: a save may be writing it"},
      {".state.json.tmp-" + alive + "-1", std::chrono::hours(2), true,
       "older than an hour, whoever has the id now"},
      {".other.json.tmp-" + dead + "-1", std::chrono::seconds(0), false,
       "another state file's temporary"},
      {".state.json.tmp-" + dead, std::chrono::seconds(0), false, "not a temporary's name"},
      {".state.json.tmp-" + dead + "-1x", std::chrono::seconds(0), false, "not a temporary's name"},
      {"state.json.tmp-" + dead + "-1", std::chrono::seconds(0), false, "not a temporary's name"},
  };
  for (const Case& c : cases) {
    write_file(tmp / c.name, R"({"prefs": {"http_proxy": "http://user:secret@proxy"}})");
    age_by(tmp / c.name, c.age);
  }
  // Only files are removed.
  const std::string directory = ".state.json.tmp-" + dead + "-2";
  std::filesystem::create_directory(tmp / directory);

  ASSERT_TRUE(Store::open(tmp / "state.json"));
  for (const Case& c : cases) {
    EXPECT_EQ(std::filesystem::exists(tmp / c.name), !c.removed) << c.name << ": " << c.why;
  }
  EXPECT_TRUE(std::filesystem::is_directory(tmp / directory));
}

// Every save holds the lock, so while someone holds it nothing is removed:
// a process id may name a live process of another namespace.
TEST(StoreLeftovers, NothingIsRemovedWhileTheLockIsHeld) {
  TempDir tmp;
  const std::string name = ".state.json.tmp-" + std::to_string(ended_process()) + "-1";
  write_file(tmp / name, "{}");
  const int fd = ::open((tmp / "state.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_TRUE(Store::open(tmp / "state.json"));
  EXPECT_TRUE(std::filesystem::exists(tmp / name));
  ::close(fd);
  ASSERT_TRUE(Store::open(tmp / "state.json"));
  EXPECT_FALSE(std::filesystem::exists(tmp / name));
}

TEST(StoreLeftovers, OpenWithoutLeftoversCreatesNothing) {
  TempDir tmp;
  write_file(tmp / "state.json", R"({"schema_version": 3})");
  ASSERT_TRUE(Store::open(tmp / "state.json"));
  EXPECT_EQ(list_dir(tmp.path()), std::vector<std::string>{"state.json"});
}

}  // namespace
}  // namespace morv_store
