// The fixed paths of the external tools the desktop program runs, part of
// its `DesktopDeps`. No environment variable can change them; tests hand in
// stand-in executables through the dependencies.
#pragma once

#include <string>

namespace morv_native {

struct ToolPaths {
  std::string plutil = "/usr/bin/plutil";
  std::string defaults = "/usr/bin/defaults";
  std::string yad = "/usr/bin/yad";  // the folder picker
};

}  // namespace morv_native
