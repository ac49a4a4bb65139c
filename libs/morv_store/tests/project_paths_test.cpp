// The directory and name rules a project registration shares between the
// desktop runtime and the command-line tool.
#include "morv_store/project_paths.hpp"

#include <gtest/gtest.h>

#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_store {
namespace {

TEST(ProjectPaths, NamesComeFromTheLastOrdinaryUtf8Component) {
  struct Case {
    const char* path;
    const char* project;
    const char* worktree;
  } cases[] = {
      {"/src/app", "app", "app"},
      {"/src/app/", "app", "app"},               // a trailing separator names the same place
      {"/", "project", "worktree"},              // the root has no name
      {"/src/..", "project", "worktree"},        // nor does a step up
      {"/src/\xff\xfe", "project", "worktree"},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(project_name(c.path), c.project);
    EXPECT_EQ(worktree_thread_title(c.path), c.worktree);
  }
  EXPECT_EQ(worktree_thread_title("/", "feat/x"), "feat/x") << "the caller's fallback";
}

TEST(ProjectPaths, TheDirectoryIsCanonicalAndMustBeOne) {
  morv_testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "real");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  morv_testing::write_file(dir.path() / "file", "x");

  auto resolved = resolve_project_directory(dir.path() / "link" / ".");
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
  EXPECT_EQ(*resolved, std::filesystem::canonical(dir.path() / "real"));

  auto file = resolve_project_directory(dir.path() / "file");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message(), "project path is not a directory: " +
                                        std::filesystem::canonical(dir.path() / "file").string());

  auto missing = resolve_project_directory(dir.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(),
            "open project directory " + (dir.path() / "missing").string());
  EXPECT_EQ(missing.error().chain().size(), 2u) << "the system's message is the cause";
}

}  // namespace
}  // namespace morv_store
