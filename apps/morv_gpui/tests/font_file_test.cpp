// A mapped font file holds the file's bytes as they are; anything that is
// not a readable, non-empty regular file gives an empty one, as an
// unreadable font is skipped.
#include "ui/font_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_native::testing {
namespace {

std::string_view bytes_of(const ui::FontFile& file) {
  return {reinterpret_cast<const char*>(file.data()), file.size()};
}

TEST(FontFile, HoldsTheFilesBytesAndMovesThem) {
  morv_testing::TempDir dir;
  const std::string bytes("\0\1true\0font", 11);
  morv_testing::write_file(dir.path() / "face.ttf", bytes);

  ui::FontFile file = ui::FontFile::open(dir.path() / "face.ttf");
  EXPECT_EQ(bytes_of(file), bytes);
  ui::FontFile moved = std::move(file);
  EXPECT_TRUE(file.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(bytes_of(moved), bytes);
  moved = ui::FontFile::open(dir.path() / "face.ttf");
  EXPECT_EQ(bytes_of(moved), bytes);
}

TEST(FontFile, IsEmptyForWhatCannotBeAFont) {
  morv_testing::TempDir dir;
  morv_testing::write_file(dir.path() / "empty.ttf", "");
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"missing.ttf", "no such file"},
      {"empty.ttf", "nothing to map"},
      {".", "a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(ui::FontFile::open(dir.path() / c.name).empty()) << c.why;
  }
}

}  // namespace
}  // namespace morv_native::testing
