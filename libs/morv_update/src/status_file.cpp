// The status file's writer and reader.
#include "morv_update/status_file.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "durable_file.hpp"
#include "json_reader.hpp"
#include "morv_core/overloaded.hpp"
#include "morv_core/utf8.hpp"
#include "morv_update/updates_dir.hpp"
#include "morv_update/updates_dir_trust.hpp"

namespace morv_update {
namespace {

using morv_core::Overloaded;
using ordered = nlohmann::ordered_json;

const std::vector<std::string_view> kStages = {"check", "download", "verify", "install"};

UpdateError parse_error(const json::JsonError& error) {
  return UpdateError::parse(error.message());
}

}  // namespace

std::expected<std::string, UpdateError> status_to_json(const UpdateStatus& status) {
  ordered doc;
  doc["state"] = std::string(status.state_name());
  bool path_ok = true;
  std::visit(Overloaded{
                 [](const UpdateStatus::Idle&) {},
                 [](const UpdateStatus::Checking&) {},
                 [&](const UpdateStatus::Downloading& s) {
                   doc["version"] = s.version;
                   doc["downloaded"] = s.downloaded;
                   doc["total"] = s.total ? ordered(*s.total) : ordered(nullptr);
                 },
                 [&](const UpdateStatus::Staged& s) {
                   doc["version"] = s.version;
                   path_ok = morv_core::is_valid_utf8(s.path.native());
                   doc["path"] = s.path.native();
                 },
                 [&](const UpdateStatus::Failed& s) {
                   doc["stage"] = std::string(stage_name(s.stage));
                   doc["retryable"] = s.retryable;
                   doc["message"] = s.message;
                 },
                 [&](const auto& s) { doc["version"] = s.version; },
             },
             status.value());
  if (!path_ok)
    return std::unexpected(UpdateError::parse("path contains invalid UTF-8 characters"));
  return doc.dump(2, ' ', false, ordered::error_handler_t::replace);
}

std::expected<UpdateStatus, UpdateError> status_from_json(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return std::unexpected(parse_error(doc.error()));
  auto fields = json::ObjectFields::of(*doc, "internally tagged enum UpdateStatus");
  if (!fields) return std::unexpected(parse_error(fields.error()));
  auto state_value = fields->require("state");
  if (!state_value) return std::unexpected(parse_error(state_value.error()));
  auto state = json::as_variant(**state_value, UpdateStatus::state_names());
  if (!state) return std::unexpected(parse_error(state.error()));

  const auto text_field = [&](std::string_view key) -> std::expected<std::string, UpdateError> {
    auto value = fields->require(key);
    if (!value) return std::unexpected(parse_error(value.error()));
    auto s = json::as_string(**value);
    if (!s) return std::unexpected(parse_error(s.error()));
    return *s;
  };

  if (*state == 0) return UpdateStatus::Idle{};
  if (*state == 1) return UpdateStatus::Checking{};
  if (*state == 11) {
    auto stage_value = fields->require("stage");
    if (!stage_value) return std::unexpected(parse_error(stage_value.error()));
    auto stage = json::as_variant(**stage_value, kStages);
    if (!stage) return std::unexpected(parse_error(stage.error()));
    auto retry_value = fields->require("retryable");
    if (!retry_value) return std::unexpected(parse_error(retry_value.error()));
    auto retryable = json::as_bool(**retry_value);
    if (!retryable) return std::unexpected(parse_error(retryable.error()));
    auto message = text_field("message");
    if (!message) return std::unexpected(message.error());
    return UpdateStatus::Failed{static_cast<UpdateStage>(*stage), *retryable, std::move(*message)};
  }

  auto version = text_field("version");
  if (!version) return std::unexpected(version.error());
  switch (*state) {
    case 2:
      return UpdateStatus::UpdateAvailable{std::move(*version)};
    case 3: {
      auto downloaded_value = fields->require("downloaded");
      if (!downloaded_value) return std::unexpected(parse_error(downloaded_value.error()));
      auto downloaded = json::as_u64(**downloaded_value);
      if (!downloaded) return std::unexpected(parse_error(downloaded.error()));
      auto total_value = fields->find("total");
      if (!total_value) return std::unexpected(parse_error(total_value.error()));
      auto total = json::as_optional_u64(*total_value);
      if (!total) return std::unexpected(parse_error(total.error()));
      return UpdateStatus::Downloading{std::move(*version), *downloaded, *total};
    }
    case 4:
      return UpdateStatus::Verifying{std::move(*version)};
    case 5:
      return UpdateStatus::InspectingBundle{std::move(*version)};
    case 6: {
      auto path = text_field("path");
      if (!path) return std::unexpected(path.error());
      return UpdateStatus::Staged{std::move(*version), std::filesystem::path(std::move(*path))};
    }
    case 7:
      return UpdateStatus::Installing{std::move(*version)};
    case 8:
      return UpdateStatus::RollbackScheduled{std::move(*version)};
    case 9:
      return UpdateStatus::Quarantined{std::move(*version)};
    default:
      return UpdateStatus::ReadyForNextLaunch{std::move(*version)};
  }
}

void PrintTo(const UpdateStatus& status, std::ostream* os) {
  auto text = status_to_json(status);
  *os << (text ? *text : std::string(status.state_name()));
}

std::expected<void, UpdateError> persist_status(const std::filesystem::path& updates_dir,
                                                const UpdateStatus& status,
                                                morv_core::DurableFileOps& ops) {
  auto dir = make_private_updates_dir(updates_dir, "transactions");
  if (!dir) return std::unexpected(dir.error());
  auto text = status_to_json(status);
  if (!text) return std::unexpected(text.error());
  return replace_file_durably(status_file_path(updates_dir),
                              *dir / (".current.json.tmp-" + process_id_text()), *text, ops);
}

std::expected<std::optional<UpdateStatus>, UpdateError> load_persisted_status(
    const std::filesystem::path& updates_dir) {
  if (auto trusted = require_private_updates_dir(updates_dir, "transactions"); !trusted) {
    return std::unexpected(trusted.error());
  }
  const std::filesystem::path path = status_file_path(updates_dir);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::optional<UpdateStatus>();
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  auto status = status_from_json(*bytes);
  if (!status) return std::unexpected(status.error());
  return std::optional<UpdateStatus>(std::move(*status));
}

}  // namespace morv_update
