// A file error shows the user the system's text alone, as before, and
// names the step and the file in the log, so the file can be found.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "morv_core/log.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/staging.hpp"
#include "morv_update/status_file.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

TEST(IoErrorTest, TheLogNamesTheStepAndThePath) {
  morv_testing::TempDir dir;
  std::ofstream(dir / "plain") << "a file, not a directory";
  struct Row {
    const char* what;
    std::function<std::expected<void, UpdateError>()> run;
    std::string message;
    std::string step;
    fs::path path;
  };
  const Row rows[] = {
      {"a missing image",
       [&] { return verify_file(dir / "absent.dmg", std::nullopt, std::string(64, 'a')); },
       "io: No such file or directory", "open the image", dir / "absent.dmg"},
      {"a missing transaction",
       [&]() -> std::expected<void, UpdateError> {
         auto loaded = load_install_manifest(dir / "install-x.json");
         if (!loaded) return std::unexpected(loaded.error());
         return {};
       },
       "io: No such file or directory", "open", dir / "install-x.json"},
      {"a file where the status directory goes",
       [&] { return persist_status(dir / "plain", UpdateStatus::Idle{}); }, "io: Not a directory",
       "create directory", dir / "plain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    morv_core::log::LogCapture capture;
    auto result = row.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), row.message);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "file operation failed");
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"step", row.step}, {"path", row.path.string()}, {"error", row.message.substr(4)}};
    EXPECT_EQ(records[0].fields, fields);
  }
}

}  // namespace
}  // namespace morv_update
