// The fixed paths of the external tools the desktop program runs. Release
// code only reads them; the test suite substitutes stand-in executables
// through `tool_paths_for_tests` (tool_paths_testing.hpp), which nothing
// outside the tests includes. No environment variable can change them.
#pragma once

#include <string>

namespace morv_native {

struct ToolPaths {
  std::string plutil = "/usr/bin/plutil";
  std::string defaults = "/usr/bin/defaults";
  std::string yad = "/usr/bin/yad";  // the folder picker
};

const ToolPaths& tool_paths();

}  // namespace morv_native
