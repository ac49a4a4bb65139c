// The folder picker over a scripted runner: what the dialog tool is asked,
// and how its exit and output become a folder, a cancel or an error.
#include "platform/folder_picker.hpp"

#include <gtest/gtest.h>

#include "morv_testing/fake_process_runner.hpp"
#include "platform/desktop_deps.hpp"

namespace morv_native::testing {
namespace {

using Outcome = morv_testing::FakeProcessRunner::Outcome;

TEST(FolderPicker, RunsTheDialogToolAndReadsItsAnswer) {
  struct Case {
    const char* why;
    Outcome outcome;
    std::expected<std::optional<std::filesystem::path>, std::string> chosen;
  };
  const Case cases[] = {
      {"a chosen folder, its line break dropped", Outcome::exits(0, "/w/a b\r\n"),
       std::filesystem::path("/w/a b")},
      {"cancelled: the tool exits non-zero", Outcome::exits(1, "/w/ignored\n"), std::nullopt},
      {"nothing chosen", Outcome::exits(0, "\n"), std::nullopt},
      {"the tool cannot start",
       Outcome::start_fails(morv_core::StartFailure::Stage::FindProgram,
                            std::errc::no_such_file_or_directory),
       std::unexpected("No such file or directory")},
  };
  for (const Case& c : cases) {
    morv_testing::FakeProcessRunner runner;
    runner.script("/stand-in/yad", c.outcome);
    DesktopDeps deps;
    deps.tools.yad = "/stand-in/yad";
    deps.processes = &runner;
    EXPECT_EQ(make_folder_picker(deps)->choose_folder("Add project directory"), c.chosen) << c.why;
    const std::vector<morv_core::ProcessRequest> calls = runner.calls();
    ASSERT_EQ(calls.size(), 1u) << c.why;
    EXPECT_EQ(calls[0].program, "/stand-in/yad") << c.why;
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"--file", "--directory", "--title",
                                                       "Add project directory"}))
        << c.why;
    EXPECT_EQ(calls[0].stdout_to, morv_core::Output::Capture) << c.why;
  }
}

}  // namespace
}  // namespace morv_native::testing
