// The install transaction file's writer and reader.
#include "morv_update/install_manifest.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "durable_file.hpp"
#include "json_reader.hpp"
#include "morv_core/utf8.hpp"

namespace morv_update {
namespace {

using ordered = nlohmann::ordered_json;

const std::vector<std::string_view> kPhaseNames = {"prepared", "swapped", "ready", "rolling_back",
                                                   "rolled_back"};

UpdateError parse_error(const json::JsonError& error) {
  return UpdateError::parse(error.message());
}

}  // namespace

std::string_view phase_json_name(InstallPhase phase) {
  return kPhaseNames[static_cast<std::size_t>(phase)];
}

std::string_view phase_display_name(InstallPhase phase) {
  static constexpr std::string_view kDisplay[] = {"Prepared", "Swapped", "Ready", "RollingBack",
                                                  "RolledBack"};
  return kDisplay[static_cast<std::size_t>(phase)];
}

std::string install_manifest_file_name(std::string_view transaction_id) {
  return "install-" + std::string(transaction_id) + ".json";
}

std::expected<std::string, UpdateError> install_manifest_to_json(const InstallManifest& m) {
  for (const auto* path :
       {&m.source_bundle, &m.destination_bundle, &m.staging_bundle, &m.backup_bundle}) {
    if (!morv_core::is_valid_utf8(path->native())) {
      return std::unexpected(UpdateError::parse("path contains invalid UTF-8 characters"));
    }
  }
  ordered doc;
  doc["schema_version"] = m.schema_version;
  doc["transaction_id"] = m.transaction_id;
  doc["version"] = m.version;
  doc["architecture"] = m.architecture;
  doc["minimum_macos"] = m.minimum_macos ? ordered(*m.minimum_macos) : ordered(nullptr);
  doc["channel"] = m.channel;
  doc["source_bundle"] = m.source_bundle.native();
  doc["destination_bundle"] = m.destination_bundle.native();
  doc["staging_bundle"] = m.staging_bundle.native();
  doc["backup_bundle"] = m.backup_bundle.native();
  doc["phase"] = std::string(phase_json_name(m.phase));
  return doc.dump(2, ' ', false, ordered::error_handler_t::replace);
}

std::expected<InstallManifest, UpdateError> install_manifest_from_json(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return std::unexpected(parse_error(doc.error()));
  auto fields = json::ObjectFields::of(*doc, "struct InstallManifest");
  if (!fields) return std::unexpected(parse_error(fields.error()));

  InstallManifest m;
  auto schema = fields->require("schema_version");
  if (!schema) return std::unexpected(parse_error(schema.error()));
  auto schema_number = json::as_u32(**schema);
  if (!schema_number) return std::unexpected(parse_error(schema_number.error()));
  m.schema_version = *schema_number;

  const auto text_field = [&](std::string_view key,
                              std::string& out) -> std::optional<UpdateError> {
    auto value = fields->require(key);
    if (!value) return parse_error(value.error());
    auto s = json::as_string(**value);
    if (!s) return parse_error(s.error());
    out = std::move(*s);
    return std::nullopt;
  };
  const auto path_field = [&](std::string_view key,
                              std::filesystem::path& out) -> std::optional<UpdateError> {
    std::string s;
    if (auto error = text_field(key, s)) return error;
    out = std::move(s);
    return std::nullopt;
  };

  if (auto e = text_field("transaction_id", m.transaction_id)) return std::unexpected(*e);
  if (auto e = text_field("version", m.version)) return std::unexpected(*e);
  if (auto e = text_field("architecture", m.architecture)) return std::unexpected(*e);
  auto minimum = fields->find("minimum_macos");
  if (!minimum) return std::unexpected(parse_error(minimum.error()));
  auto minimum_text = json::as_optional_string(*minimum);
  if (!minimum_text) return std::unexpected(parse_error(minimum_text.error()));
  m.minimum_macos = std::move(*minimum_text);
  if (auto e = text_field("channel", m.channel)) return std::unexpected(*e);
  if (auto e = path_field("source_bundle", m.source_bundle)) return std::unexpected(*e);
  if (auto e = path_field("destination_bundle", m.destination_bundle)) return std::unexpected(*e);
  if (auto e = path_field("staging_bundle", m.staging_bundle)) return std::unexpected(*e);
  if (auto e = path_field("backup_bundle", m.backup_bundle)) return std::unexpected(*e);
  auto phase_value = fields->require("phase");
  if (!phase_value) return std::unexpected(parse_error(phase_value.error()));
  auto phase = json::as_variant(**phase_value, kPhaseNames);
  if (!phase) return std::unexpected(parse_error(phase.error()));
  m.phase = static_cast<InstallPhase>(*phase);
  return m;
}

std::expected<void, UpdateError> persist_install_manifest(const std::filesystem::path& path,
                                                          const InstallManifest& manifest,
                                                          morv_core::DurableFileOps& ops) {
  if (path.empty() || !path.has_filename()) {
    return std::unexpected(UpdateError::install("transaction path has no parent"));
  }
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) parent = ".";
  if (auto made = make_directories(parent); !made) return made;
  auto text = install_manifest_to_json(manifest);
  if (!text) return std::unexpected(text.error());
  const std::filesystem::path temp =
      parent / (".install-" + manifest.transaction_id + ".tmp-" + process_id_text());
  return replace_file_durably(path, temp, *text, ops);
}

std::expected<InstallManifest, UpdateError> load_install_manifest(
    const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  return install_manifest_from_json(*bytes);
}

}  // namespace morv_update
