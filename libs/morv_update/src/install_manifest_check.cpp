// Validation of an install transaction record.
#include "morv_update/install_manifest_check.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "morv_core/paths.hpp"
#include "morv_update/install_siblings.hpp"

namespace morv_update {
namespace {

bool names_sibling(std::string_view name, InstallSibling sibling, std::string_view id,
                   SiblingNames accepted) {
  return is_sibling_name(name, sibling, id) ||
         (accepted == SiblingNames::FreshOrPlain && is_plain_sibling_name(name, sibling, id));
}

bool identifier_is_valid(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// Parent and last name, component-wise, so a trailing "/" makes no
// difference; none for a path with no name.
struct Split {
  std::vector<std::string_view> parent;
  std::string_view name;
};
std::optional<Split> split(const std::filesystem::path& path) {
  auto parts = morv_core::path_components(path.native());
  if (parts.empty() || parts.back() == "/") return std::nullopt;
  Split result;
  result.name = parts.back();
  parts.pop_back();
  result.parent = std::move(parts);
  return result;
}

}  // namespace

std::expected<SemVer, UpdateError> validate_install_manifest(const InstallManifest& manifest,
                                                             SiblingNames accepted) {
  if (manifest.schema_version != 1) {
    return std::unexpected(UpdateError::install(
        fmt::format("unsupported install transaction schema {}", manifest.schema_version)));
  }
  if (!identifier_is_valid(manifest.transaction_id)) {
    return std::unexpected(UpdateError::install("install transaction identifier is invalid"));
  }
  const auto destination = split(manifest.destination_bundle);
  if (!manifest.destination_bundle.string().starts_with('/') || !destination ||
      destination->name != "Morv.app") {
    return std::unexpected(
        UpdateError::install("install destination must be an absolute Morv.app path"));
  }
  const auto staging = split(manifest.staging_bundle);
  const auto backup = split(manifest.backup_bundle);
  if (!staging || !backup || staging->parent != destination->parent ||
      backup->parent != destination->parent) {
    return std::unexpected(
        UpdateError::install("install staging and backup must be siblings of Morv.app"));
  }
  if (!names_sibling(staging->name, InstallSibling::Staging, manifest.transaction_id, accepted) ||
      !names_sibling(backup->name, InstallSibling::Backup, manifest.transaction_id, accepted)) {
    return std::unexpected(
        UpdateError::install("install staging or backup path does not match the transaction"));
  }
  auto version = SemVer::parse(manifest.version);
  if (!version) return std::unexpected(UpdateError::parse(version.error()));
  return *version;
}

}  // namespace morv_update
