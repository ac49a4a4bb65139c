// The shared test helpers' whole-file read: a file that opens but cannot
// be read (as a /proc file of a process that ended after the open) reads
// as missing instead of throwing out of the test that looks at it.
#include <gtest/gtest.h>

#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"

namespace {

TEST(TestingFiles, AFileThatOpensButCannotBeReadReadsAsMissing) {
  const morv_testing::TempDir dir;
  morv_testing::write_file(dir.path() / "present", "bytes");
  // A directory opens for reading on Linux; its first read fails.
  EXPECT_EQ(morv_testing::try_read_file(dir.path()), std::nullopt);
  EXPECT_EQ(morv_testing::read_file(dir.path()), "");
  EXPECT_EQ(morv_testing::try_read_file(dir.path() / "missing"), std::nullopt);
  EXPECT_EQ(morv_testing::try_read_file(dir.path() / "present"), "bytes");
}

}  // namespace
