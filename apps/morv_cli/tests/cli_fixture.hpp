// A private world for running the built morv-cli: a temporary directory
// with its own HOME (so the state file lives there), git isolated from the
// user's and the system's configuration, and a bin directory in front of
// PATH for stand-in programs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "morv_testing/files.hpp"
#include "morv_testing/git_sandbox.hpp"
#include "morv_testing/temp_dir.hpp"
#include "process_runner.hpp"

namespace morv_cli_test {

using morv_testing::lines_of;
using morv_testing::read_file;
using morv_testing::write_file;

class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs morv-cli in `cwd` (default: the temporary root) with the base
  // environment, `extra` added or replacing.
  Finished cli(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
               const Environment& extra = {});
  // Runs git; the test fails when git does.
  std::string git(const std::filesystem::path& cwd, const std::vector<std::string>& args);
  // A repository with one commit on `branch`.
  std::filesystem::path make_repo(const std::string& relative, const std::string& branch = "main");
  std::filesystem::path make_dir(const std::string& relative);
  // An executable shell script in the stand-in bin directory.
  void write_script(const std::string& name, const std::string& body);

  std::filesystem::path state_file() const;

  morv_testing::TempDir tmp_{"morv-cli-test"};
  const std::filesystem::path root_ = tmp_.path();
  morv_testing::GitSandbox sandbox_{root_};
  std::filesystem::path bin_;
  Environment env_;
};

}  // namespace morv_cli_test
