// The tool-path table.
#include "morv_update/macos_tools.hpp"

#include <cstdlib>

namespace morv_update {

std::filesystem::path tool_path(Tool tool) {
  static constexpr const char* kPaths[] = {
      "/usr/libexec/PlistBuddy", "/usr/bin/sw_vers", "/usr/bin/lipo",  "/usr/bin/codesign",
      "/usr/sbin/spctl",         "/usr/bin/hdiutil", "/usr/bin/xcrun", "/usr/bin/ditto"};
  const std::filesystem::path fixed = kPaths[static_cast<int>(tool)];
#if defined(MORV_TEST_SEAMS)
  if (const char* dir = std::getenv("MORV_TEST_TOOL_DIR"); dir && *dir) {
    return std::filesystem::path(dir) / fixed.filename();
  }
#endif
  return fixed;
}

}  // namespace morv_update
