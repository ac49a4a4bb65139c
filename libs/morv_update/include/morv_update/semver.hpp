// Semantic versions: MAJOR.MINOR.PATCH with optional "-pre.release" and
// "+build.metadata". Identifiers are limited to [0-9A-Za-z-]; numeric
// parts and numeric pre-release identifiers have no leading zeros. A
// version's printed text is therefore safe as one path component
// ("downloads/{version}.dmg.part"): it never holds "/", ".." or anything
// outside that alphabet. Pure values; thread-safe.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "morv_update/update_error.hpp"

namespace morv_update {

class SemVer {
 public:
  SemVer() = default;
  SemVer(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
      : major_(major), minor_(minor), patch_(patch) {}

  // The whole text must be a version (no leading "v", no white space).
  // The error is the reason, e.g. "invalid leading zero in minor version
  // number".
  static std::expected<SemVer, std::string> parse(std::string_view text);

  std::uint64_t major() const { return major_; }
  std::uint64_t minor() const { return minor_; }
  std::uint64_t patch() const { return patch_; }
  const std::string& pre_release() const { return pre_; }  // empty when none
  const std::string& build() const { return build_; }      // empty when none

  // "1.2.3", "1.2.3-rc.1", "1.2.3-rc.1+build.5".
  std::string to_string() const;
  // "1.2.3" alone.
  std::string marketing() const;

  // Semantic-version precedence; for versions otherwise equal the build
  // metadata decides last (none first, then identifier by identifier).
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }

 private:
  std::uint64_t major_ = 0;
  std::uint64_t minor_ = 0;
  std::uint64_t patch_ = 0;
  std::string pre_;
  std::string build_;
};

// A version text that will name a file or directory: it must be a
// semantic version exactly as printed. Anything else, "/" and ".."
// included, is a `Parse` error with the parser's reason, before any path
// is built.
std::expected<std::string, UpdateError> version_path_component(std::string_view text);

}  // namespace morv_update
