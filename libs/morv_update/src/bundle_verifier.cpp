// The application-bundle checks.
#include "morv_update/bundle_verifier.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cctype>

#include "morv_core/debug_text.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/bundle_checks.hpp"
#include "morv_update/command_runners.hpp"
#include "morv_update/macos_tools.hpp"

namespace morv_update {
namespace {

bool is_regular_file_following_links(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> lipo_name(std::string_view architecture) {
  if (architecture == "macos-aarch64") return "arm64";
  if (architecture == "macos-x86_64") return "x86_64";
  return std::nullopt;
}

bool has_word(std::string_view text, std::string_view word) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i && text.substr(i, j - i) == word) return true;
    i = j;
  }
  return false;
}

}  // namespace

BundleExpectation BundleExpectation::of(const UpdateInfo& release) {
  return {release.version, release.architecture, release.minimum_macos};
}

std::expected<BundleVerification, UpdateError> verify_app_bundle(
    const UpdateInfo& release, const std::filesystem::path& bundle) {
  return verify_app_bundle(BundleExpectation::of(release), bundle);
}

std::expected<BundleVerification, UpdateError> verify_app_bundle(
    const BundleExpectation& expected, const std::filesystem::path& bundle) {
  const std::filesystem::path plist = bundle / "Contents" / "Info.plist";

  auto identifier = plist_value(plist, "CFBundleIdentifier");
  if (!identifier) return std::unexpected(identifier.error());
  if (*identifier != expected_bundle_identifier()) {
    return std::unexpected(UpdateError::authenticity("unexpected bundle identifier " +
                                                     morv_core::debug_quoted(*identifier)));
  }

  auto short_version = plist_value(plist, "CFBundleShortVersionString");
  if (!short_version) return std::unexpected(short_version.error());
  auto bundle_version = plist_value(plist, "CFBundleVersion");
  if (!bundle_version) return std::unexpected(bundle_version.error());
  const std::string update_version = expected.version.to_string();
  const std::string marketing = expected.version.marketing();
  auto own_update_version = plist_value_optional(plist);
  if (!own_update_version) return std::unexpected(own_update_version.error());
  const std::string bundle_update_version = own_update_version->value_or(*short_version);
  if (bundle_update_version != update_version || *short_version != marketing ||
      !valid_apple_bundle_version(*bundle_version)) {
    return std::unexpected(UpdateError::authenticity(fmt::format(
        "bundle version mismatch: expected update {} and marketing {}, got {}/{}/{}",
        update_version, marketing, bundle_update_version, *short_version, *bundle_version)));
  }

  auto executable_name = plist_value(plist, "CFBundleExecutable");
  if (!executable_name) return std::unexpected(executable_name.error());
  const std::filesystem::path executable = bundle / "Contents" / "MacOS" / *executable_name;
  if (!is_regular_file_following_links(executable)) {
    return std::unexpected(UpdateError::integrity("bundle executable is missing"));
  }

  auto bundle_minimum = plist_value(plist, "LSMinimumSystemVersion");
  if (!bundle_minimum) return std::unexpected(bundle_minimum.error());
  if (expected.minimum_macos) {
    auto feed_triple = normalize_macos_version(*expected.minimum_macos);
    if (!feed_triple) return std::unexpected(feed_triple.error());
    auto bundle_triple = normalize_macos_version(*bundle_minimum);
    if (!bundle_triple) return std::unexpected(bundle_triple.error());
    if (*feed_triple != *bundle_triple) {
      return std::unexpected(UpdateError::authenticity(fmt::format(
          "minimum macOS mismatch: feed {}, bundle {}", *expected.minimum_macos, *bundle_minimum)));
    }
    auto system =
        command_stdout({tool_path(Tool::SwVers), {"-productVersion"}}, "read macOS version");
    if (!system) return std::unexpected(system.error());
    auto system_triple = normalize_macos_version(*system);
    if (!system_triple) return std::unexpected(system_triple.error());
    auto required = normalize_macos_version(*expected.minimum_macos);
    if (!required) return std::unexpected(required.error());
    if (*system_triple < *required) {
      return std::unexpected(UpdateError::unsupported(fmt::format(
          "update requires macOS {}, current system is {}", *expected.minimum_macos, *system)));
    }
  }

  auto archs = command_stdout({tool_path(Tool::Lipo), {"-archs", executable.string()}},
                              "inspect executable architecture");
  if (!archs) return std::unexpected(archs.error());
  const auto required_arch = lipo_name(expected.architecture);
  if (!required_arch) {
    return std::unexpected(
        UpdateError::unsupported("unsupported feed architecture " + expected.architecture));
  }
  if (!has_word(*archs, *required_arch)) {
    return std::unexpected(UpdateError::authenticity(fmt::format(
        "bundle does not contain required architecture {}: {}", *required_arch, *archs)));
  }

  if (auto ok =
          checked_command({tool_path(Tool::Codesign),
                           {"--verify", "--deep", "--strict", "--verbose=2", bundle.string()}},
                          "verify application code signature");
      !ok) {
    return std::unexpected(ok.error());
  }
  auto report =
      command_combined_output({tool_path(Tool::Codesign), {"-dv", "--verbose=4", bundle.string()}});
  if (!report) return std::unexpected(report.error());
  auto team = require_expected_team_identifier(*report);
  if (!team) return std::unexpected(team.error());

  if (auto ok = checked_command({tool_path(Tool::Spctl),
                                 {"--assess", "--type", "execute", "--verbose=4", bundle.string()}},
                                "assess application with Gatekeeper");
      !ok) {
    return std::unexpected(ok.error());
  }
  return BundleVerification{*identifier, update_version, *team};
}

namespace {

std::expected<void, std::error_code> search(const std::filesystem::path& dir,
                                            std::vector<std::filesystem::path>& found) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(ec);
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(ec);
    const auto type = it->symlink_status(ec).type();
    if (ec) return std::unexpected(ec);
    if (type != std::filesystem::file_type::directory) continue;
    if (it->path().filename() == "Morv.app") {
      found.push_back(it->path());
    } else if (auto deeper = search(it->path(), found); !deeper) {
      return deeper;
    }
  }
  if (ec) return std::unexpected(ec);
  return {};
}

}  // namespace

std::expected<std::vector<std::filesystem::path>, std::error_code> find_morv_apps(
    const std::filesystem::path& root) {
  std::vector<std::filesystem::path> found;
  if (auto ok = search(root, found); !ok) return std::unexpected(ok.error());
  return found;
}

std::expected<BundleVerification, UpdateError> verify_mounted_app(
    const UpdateInfo& release, const std::filesystem::path& mount_point) {
  auto apps = find_morv_apps(mount_point);
  if (!apps) return std::unexpected(UpdateError::io(apps.error(), "search the image", mount_point));
  if (apps->size() != 1) {
    return std::unexpected(UpdateError::integrity(
        fmt::format("expected exactly one Morv.app, found {}", apps->size())));
  }
  return verify_app_bundle(release, apps->front());
}

}  // namespace morv_update
