// The updates directory is trusted only while it is private: the update
// lock, and with it every step that reads transaction files, is refused
// otherwise.
#include "morv_update/updates_dir_trust.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "morv_core/log.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/launch_health.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

TEST(UpdatesDirTrustTest, OnlyAPrivateDirectoryGivesTheLock) {
  struct Row {
    const char* what;
    std::function<void(const fs::path& updates)> make;
    const char* offender;  // relative to the temporary directory; null: trusted
    const char* reason;
    bool needs_root;
  };
  const Row rows[] = {
      {"fresh", [](const fs::path&) {}, nullptr, nullptr, false},
      {"group-writable updates directory",
       [](const fs::path& u) {
         fs::create_directories(u);
         ::chmod(u.c_str(), 0775);
       },
       "updates", "writable by group or others", false},
      {"world-writable transactions",
       [](const fs::path& u) {
         fs::create_directories(u / "transactions");
         ::chmod((u / "transactions").c_str(), 0777);
       },
       "updates/transactions", "writable by group or others", false},
      {"transactions is a link",
       [](const fs::path& u) {
         fs::create_directories(u.parent_path() / "elsewhere");
         fs::create_directories(u);
         fs::create_directory_symlink(u.parent_path() / "elsewhere", u / "transactions");
       },
       "updates/transactions", "not a directory", false},
      {"owned by another user",
       [](const fs::path& u) {
         fs::create_directories(u / "transactions");
         EXPECT_EQ(::chown((u / "transactions").c_str(), 65534, 65534), 0);
       },
       "updates/transactions", "owned by another user", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needs_root && ::geteuid() != 0) continue;
    morv_testing::TempDir dir;
    const fs::path updates = dir / "updates";
    row.make(updates);
    morv_core::log::LogCapture capture;
    auto lock = acquire_update_transaction_lock(updates);
    if (!row.offender) {
      ASSERT_TRUE(lock) << lock.error().message();
      EXPECT_TRUE(*lock);
      continue;
    }
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().message(), std::string("update install: untrusted updates directory ") +
                                          (dir / row.offender).string() + ": " + row.reason);
    EXPECT_FALSE(fs::exists(updates / "transactions/update.lock"));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, morv_core::log::Level::Error);
    EXPECT_EQ(records[0].message, "untrusted updates directory");
  }
}

TEST(UpdatesDirTrustTest, DirectoriesAreCreatedPrivateWhateverTheUmask) {
  morv_testing::TempDir dir;
  const mode_t old = ::umask(0);
  auto lock = acquire_update_transaction_lock(dir / "data/morv/updates");
  ::umask(old);
  ASSERT_TRUE(lock) << lock.error().message();
  struct stat info {};
  ASSERT_EQ(::stat((dir / "data/morv/updates/transactions").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

}  // namespace
}  // namespace morv_update
