#include "platform/tool_paths.hpp"

#include "platform/tool_paths_testing.hpp"

namespace morv_native {

ToolPaths& tool_paths_for_tests() {
  static ToolPaths paths;
  return paths;
}

const ToolPaths& tool_paths() { return tool_paths_for_tests(); }

}  // namespace morv_native
