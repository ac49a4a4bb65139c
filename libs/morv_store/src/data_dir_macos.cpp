// The data directory on macOS.

#include "data_dir.hpp"

namespace morv_store {

std::filesystem::path application_data_dir() {
  if (auto home = home_directory()) return *home / "Library" / "Application Support" / "morv";
  return std::filesystem::path(".") / "morv";
}

}  // namespace morv_store
