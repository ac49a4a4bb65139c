// The operating-system tools the updater runs, always at their fixed
// paths. Only a test build (MORV_TEST_SEAMS) lets MORV_TEST_TOOL_DIR point
// each tool at a program of the same name in that directory; a release
// build reads no such variable.
#pragma once

#include <filesystem>

namespace morv_update {

enum class Tool { PlistBuddy, SwVers, Lipo, Codesign, Spctl, Hdiutil, Xcrun, Ditto };

// "/usr/libexec/PlistBuddy", "/usr/bin/sw_vers", "/usr/bin/lipo",
// "/usr/bin/codesign", "/usr/sbin/spctl", "/usr/bin/hdiutil",
// "/usr/bin/xcrun", "/usr/bin/ditto".
std::filesystem::path tool_path(Tool tool);

}  // namespace morv_update
