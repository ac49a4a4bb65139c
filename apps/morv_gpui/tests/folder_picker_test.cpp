// The folder picker over a scripted runner: what the dialog tool is asked,
// and how its exit and output become a folder, a cancel or an error.
#include "platform/folder_picker.hpp"

#include <gtest/gtest.h>

#include "platform/desktop_deps.hpp"

namespace morv_native::testing {
namespace {

constexpr int kExited0 = 0;
constexpr int kExited1 = 1 << 8;  // a wait status of exit status 1

TEST(FolderPicker, RunsTheDialogToolAndReadsItsAnswer) {
  struct Case {
    const char* why;
    std::expected<ProcessOutcome, std::string> outcome;
    std::expected<std::optional<std::filesystem::path>, std::string> chosen;
  };
  const Case cases[] = {
      {"a chosen folder, its line break dropped", ProcessOutcome{kExited0, "/w/a b\r\n"},
       std::filesystem::path("/w/a b")},
      {"cancelled: the tool exits non-zero", ProcessOutcome{kExited1, "/w/ignored\n"},
       std::nullopt},
      {"nothing chosen", ProcessOutcome{kExited0, "\n"}, std::nullopt},
      {"the tool cannot start", std::unexpected("No such file or directory"),
       std::unexpected("No such file or directory")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    DesktopDeps deps;
    deps.tools.yad = "/stand-in/yad";
    deps.run_process = [&](const std::string& program, const std::vector<std::string>& args,
                           bool capture) {
      seen = {program};
      seen.insert(seen.end(), args.begin(), args.end());
      EXPECT_TRUE(capture) << c.why;
      return c.outcome;
    };
    EXPECT_EQ(make_folder_picker(deps)->choose_folder("Add project directory"), c.chosen) << c.why;
    EXPECT_EQ(seen, (std::vector<std::string>{"/stand-in/yad", "--file", "--directory", "--title",
                                              "Add project directory"}))
        << c.why;
  }
}

}  // namespace
}  // namespace morv_native::testing
