#include <gtest/gtest.h>

#include "paths.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using testing::TempDir;

TEST(PathsEqual, CanonicalFormsOrTheGivenPaths) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "dir" / "sub");
  std::filesystem::create_directory_symlink(tmp / "dir", tmp / "link");
  const std::string d = (tmp / "dir").string();
  const std::string root = tmp.path().string();
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {d, d + "/", true},                           // trailing separator
      {d, root + "/link", true},                    // symbolic link
      {d + "/sub/..", d, true},                     // both exist: ".." resolved
      {d, root + "/DIR", false},                    // case matters
      {root + "/gone//x", root + "/gone/x", true},  // missing: compared as written
      {root + "/gone/./x/", root + "/gone/x", true},
      {root + "/gone/../dir", d, false},  // ".." is a plain component
      {root + "/gone/a", root + "/gone/b", false},
      {d, root + "/gone", false},
      {"relative/x", "relative//x/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paths_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(paths_equal(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace morv_store
