// A stand-in application bundle for the install tests: a property list with
// the keys the checks read, and an executable whose bytes are `contents`, so
// a test can tell which copy sits where.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "morv_testing/files.hpp"
#include "morv_update/build_settings.hpp"

namespace morv_update::testing {

inline void write_test_bundle(const std::filesystem::path& bundle, const std::string& version,
                              const std::string& build, const std::string& contents) {
  std::string plist = "<plist version=\"1.0\">\n<dict>\n";
  const std::pair<const char*, std::string> keys[] = {
      {"CFBundleIdentifier", std::string(expected_bundle_identifier())},
      {"CFBundleShortVersionString", version},
      {"CFBundleVersion", build},
      {"CFBundleExecutable", "Morv"},
      {"LSMinimumSystemVersion", "11.0"}};
  for (const auto& [key, value] : keys) {
    plist += std::string("\t<key>") + key + "</key>\n\t<string>" + value + "</string>\n";
  }
  plist += "</dict>\n</plist>\n";
  morv_testing::write_file(bundle / "Contents/Info.plist", plist);
  morv_testing::write_file(bundle / "Contents/MacOS/Morv", contents);
}

}  // namespace morv_update::testing
