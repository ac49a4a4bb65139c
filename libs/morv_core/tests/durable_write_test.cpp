#include "morv_core/durable_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "morv_testing/faulty_file_ops.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_core {
namespace {

namespace fs = std::filesystem;

using morv_testing::FaultyFileOps;
using Step = FaultyFileOps::Step;

class DurableWriteTest : public ::testing::Test {
 protected:
  std::string read_target() const { return morv_testing::read_file(target_); }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_.path()), {}));
  }

  morv_testing::TempDir dir_{"morv-durable"};
  fs::path target_ = dir_ / "state.json";
};

TEST_F(DurableWriteTest, ReplacesTargetAndLeavesNoTemporary) {
  ASSERT_TRUE(write_file_durably(target_, "old"));
  ASSERT_TRUE(write_file_durably(target_, "new"));
  EXPECT_EQ(read_target(), "new");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(DurableWriteTest, FailedStepKeepsOldFileAndRemovesTemporary) {
  struct Case {
    Step step;
    const char* why;
    const char* expected_content;
  };
  const Case cases[] = {
      {Step::Open, "temporary cannot be created", "old"},
      {Step::Write, "write fails half-way", "old"},
      {Step::Sync, "flush fails", "old"},
      {Step::Rename, "rename fails", "old"},
      // The directory flush comes after the replacement: reported, new content in place.
      {Step::SyncDirectory, "directory flush fails", "new"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file_durably(target_, "old"));
    FaultyFileOps ops;
    ops.fail(c.step);
    const auto result = write_file_durably(target_, "new", {}, ops);
    ASSERT_FALSE(result) << c.why;
    EXPECT_EQ(result.error(), std::error_code(EIO, std::generic_category())) << c.why;
    EXPECT_EQ(read_target(), c.expected_content) << c.why;
    EXPECT_EQ(entries(), 1u) << c.why;
  }
}

TEST_F(DurableWriteTest, DefaultTemporaryNameAndMode) {
  const mode_t old_mask = umask(0);
  const auto result =
      write_file_durably(target_, "x", {.mode = 0600, .temp_path = {}, .owner = {}});
  umask(old_mask);
  ASSERT_TRUE(result);
  struct stat st {};
  ASSERT_EQ(stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DurableWriteTest, ExistingTemporaryIsNeverWrittenInto) {
  const fs::path temp = dir_ / ".state.json.tmp-fixed";
  morv_testing::write_file(temp, "someone else's");
  const auto result =
      write_file_durably(target_, "new", {.mode = 0666, .temp_path = temp, .owner = {}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::error_code(EEXIST, std::generic_category()));
  EXPECT_FALSE(fs::exists(target_));
}

}  // namespace
}  // namespace morv_core

namespace morv_core {
namespace {

// A write that accepts nothing must fail the save, not spin for ever.
TEST_F(DurableWriteTest, WriteThatTakesNothingIsAnError) {
  FaultyFileOps ops;
  ops.fail(Step::Write, -1);
  const auto result = write_file_durably(target_, "new", {}, ops);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "failed to write whole buffer");
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace morv_core
