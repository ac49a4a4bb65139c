// The data directory on Linux, after the XDG base-directory rule.

#include <cstdlib>

#include "data_dir.hpp"

namespace morv_store {

std::filesystem::path application_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "morv";
  }
  if (auto home = home_directory()) return *home / ".local" / "share" / "morv";
  return std::filesystem::path(".") / "morv";
}

}  // namespace morv_store
