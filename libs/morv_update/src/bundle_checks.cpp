// Property-list reads, version texts and the signing team.
#include "morv_update/bundle_checks.hpp"

#include <fmt/format.h>

#include "morv_core/debug_text.hpp"
#include "morv_core/utf8.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/command_runners.hpp"
#include "morv_update/macos_tools.hpp"
#include "process_run.hpp"

namespace morv_update {
namespace {

ToolCommand plist_print(const std::filesystem::path& plist, std::string_view key) {
  return {tool_path(Tool::PlistBuddy), {"-c", fmt::format("Print :{}", key), plist.string()}};
}

std::optional<std::uint64_t> unsigned_decimal(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

std::expected<std::string, UpdateError> plist_value(const std::filesystem::path& plist,
                                                    std::string_view key) {
  return command_stdout(plist_print(plist, key), "read application metadata");
}

std::expected<std::optional<std::string>, UpdateError> plist_value_optional(
    const std::filesystem::path& plist) {
  const ToolCommand command = plist_print(plist, "MorvUpdateVersion");
  auto run = run_to_completion(command.program, command.args);
  if (!run) return std::unexpected(UpdateError::io(run.error(), "start", command.program));
  if (!run->success) return std::optional<std::string>();
  if (const std::string why = utf8_error_description(run->out); !why.empty()) {
    return std::unexpected(
        UpdateError::integrity(fmt::format("MorvUpdateVersion returned invalid UTF-8: {}", why)));
  }
  return std::optional<std::string>(std::string(morv_core::trim_white_space(run->out)));
}

std::expected<std::string, UpdateError> bundle_update_version(const std::filesystem::path& bundle) {
  const auto plist = bundle / "Contents" / "Info.plist";
  auto own = plist_value_optional(plist);
  if (!own) return std::unexpected(own.error());
  if (*own) return **own;
  return plist_value(plist, "CFBundleShortVersionString");
}

std::expected<MacOsVersion, UpdateError> normalize_macos_version(std::string_view text) {
  const auto refuse = [&] {
    return std::unexpected(
        UpdateError::parse("invalid macOS version " + morv_core::debug_quoted(text)));
  };
  const std::string_view trimmed = morv_core::trim_white_space(text);
  MacOsVersion version{0, 0, 0};
  std::size_t start = 0;
  for (std::size_t index = 0;; ++index) {
    const std::size_t dot = trimmed.find('.', start);
    const std::string_view piece =
        trimmed.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (index >= 3) return refuse();
    auto value = unsigned_decimal(piece);
    if (!value) return refuse();
    version[index] = *value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return version;
}

bool valid_apple_bundle_version(std::string_view text) {
  std::size_t pieces = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (piece.empty() || ++pieces > 3) return false;
    for (const char c : piece) {
      if (c < '0' || c > '9') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::expected<std::string, UpdateError> require_expected_team_identifier(std::string_view report) {
  std::size_t start = 0;
  while (start <= report.size()) {
    const std::size_t end = report.find('\n', start);
    const std::string_view line = morv_core::trim_white_space(
        report.substr(start, end == std::string_view::npos ? end : end - start));
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && line.substr(0, eq) == "TeamIdentifier") {
      const std::string_view team = morv_core::trim_white_space(line.substr(eq + 1));
      if (team == expected_team_identifier()) return std::string(team);
      return std::unexpected(
          UpdateError::authenticity("unexpected signing Team ID " + morv_core::debug_quoted(team)));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::unexpected(UpdateError::authenticity("code signature has no TeamIdentifier"));
}

}  // namespace morv_update
