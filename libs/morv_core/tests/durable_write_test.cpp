#include "morv_core/durable_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morv_core {
namespace {

namespace fs = std::filesystem;

enum class Step { None, Open, Write, Sync, Rename, SyncDir };

// Delegates to the real operations and fails the chosen step with EIO.
class FailingOps final : public DurableFileOps {
 public:
  explicit FailingOps(Step fail) : fail_(fail) {}
  int open_exclusive(const fs::path& p, mode_t m, int& fd) override {
    return fail_ == Step::Open ? EIO : real_file_ops().open_exclusive(p, m, fd);
  }
  int write_all(int fd, std::string_view b) override {
    if (fail_ == Step::Write) {
      real_file_ops().write_all(fd, b.substr(0, b.size() / 2));
      return EIO;
    }
    return real_file_ops().write_all(fd, b);
  }
  int sync_file(int fd) override {
    return fail_ == Step::Sync ? EIO : real_file_ops().sync_file(fd);
  }
  int close_file(int fd) override { return real_file_ops().close_file(fd); }
  int rename_over(const fs::path& a, const fs::path& b) override {
    return fail_ == Step::Rename ? EIO : real_file_ops().rename_over(a, b);
  }
  int sync_directory(const fs::path& d) override {
    return fail_ == Step::SyncDir ? EIO : real_file_ops().sync_directory(d);
  }
  void remove_file(const fs::path& p) override { real_file_ops().remove_file(p); }

 private:
  Step fail_;
};

class DurableWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/morv-durable-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    target_ = dir_ / "state.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string read_target() const {
    std::ifstream in(target_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
  fs::path target_;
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
      {Step::SyncDir, "directory flush fails", "new"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file_durably(target_, "old"));
    FailingOps ops(c.step);
    const auto result = write_file_durably(target_, "new", {}, ops);
    ASSERT_FALSE(result) << c.why;
    EXPECT_EQ(result.error(), std::error_code(EIO, std::generic_category())) << c.why;
    EXPECT_EQ(read_target(), c.expected_content) << c.why;
    EXPECT_EQ(entries(), 1u) << c.why;
  }
}

TEST_F(DurableWriteTest, DefaultTemporaryNameAndMode) {
  const mode_t old_mask = umask(0);
  const auto result = write_file_durably(target_, "x", {.mode = 0600, .temp_path = {}});
  umask(old_mask);
  ASSERT_TRUE(result);
  struct stat st {};
  ASSERT_EQ(stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DurableWriteTest, ExistingTemporaryIsNeverWrittenInto) {
  const fs::path temp = dir_ / ".state.json.tmp-fixed";
  std::ofstream(temp) << "someone else's";
  const auto result = write_file_durably(target_, "new", {.mode = 0666, .temp_path = temp});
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
  struct ZeroWriteOps final : DurableFileOps {
    int open_exclusive(const fs::path& p, mode_t m, int& fd) override {
      return real_file_ops().open_exclusive(p, m, fd);
    }
    int write_all(int, std::string_view) override { return -1; }
    int sync_file(int fd) override { return real_file_ops().sync_file(fd); }
    int close_file(int fd) override { return real_file_ops().close_file(fd); }
    int rename_over(const fs::path& a, const fs::path& b) override {
      return real_file_ops().rename_over(a, b);
    }
    int sync_directory(const fs::path& d) override { return real_file_ops().sync_directory(d); }
    void remove_file(const fs::path& p) override { real_file_ops().remove_file(p); }
  } ops;
  const auto result = write_file_durably(target_, "new", {}, ops);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "failed to write whole buffer");
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace morv_core
