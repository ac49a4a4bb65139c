// Runs a program to completion for the black-box tests: given arguments,
// working directory and a complete environment; captures both output
// streams. Waits without a time-out of its own (the test runner's applies).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace morv_cli_test {

using Environment = std::map<std::string, std::string>;

struct Finished {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when ended by a signal
};

Finished run_process(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const Environment& env);

}  // namespace morv_cli_test
