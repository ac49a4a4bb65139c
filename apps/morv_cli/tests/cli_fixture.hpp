// A private world for running the built morv-cli: a temporary directory
// with its own HOME (so the state file lives there), git isolated from the
// user's and the system's configuration, and a bin directory in front of
// PATH for stand-in programs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.hpp"

namespace morv_cli_test {

class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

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
  std::string read_file(const std::filesystem::path& path) const;
  void write_file(const std::filesystem::path& path, const std::string& text) const;

  std::filesystem::path root_;
  std::filesystem::path bin_;
  std::string real_git_;
  Environment env_;
};

std::vector<std::string> lines_of(const std::string& text);

}  // namespace morv_cli_test
