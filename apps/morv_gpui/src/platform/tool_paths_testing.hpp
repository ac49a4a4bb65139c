// For the test suite only: the writable tool-path table behind
// `tool_paths()`. Release code never includes this header.
#pragma once

#include "platform/tool_paths.hpp"

namespace morv_native {

ToolPaths& tool_paths_for_tests();

}  // namespace morv_native
