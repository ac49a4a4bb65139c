// The release feed's reader.
#include "morv_update/update_feed.hpp"

#include "json_reader.hpp"

namespace morv_update {
namespace {

using json::JsonError;
using json::ObjectFields;
using json::Value;

template <class T>
using Read = std::expected<T, JsonError>;

Read<std::optional<std::string>> optional_text(const ObjectFields& fields, std::string_view key) {
  auto value = fields.find(key);
  if (!value) return std::unexpected(value.error());
  return json::as_optional_string(*value);
}

Read<std::optional<UpdateAsset>> read_asset(const Value* value) {
  if (!value || value->type == Value::Type::Null) return std::optional<UpdateAsset>();
  auto fields = ObjectFields::of(*value, "struct UpdateAsset");
  if (!fields) return std::unexpected(fields.error());
  UpdateAsset asset;
  auto url = fields->require("url");
  if (!url) return std::unexpected(url.error());
  auto url_text = json::as_string(**url);
  if (!url_text) return std::unexpected(url_text.error());
  asset.url = std::move(*url_text);
  auto sha = optional_text(*fields, "sha256");
  if (!sha) return std::unexpected(sha.error());
  asset.sha256 = std::move(*sha);
  auto size_value = fields->find("size");
  if (!size_value) return std::unexpected(size_value.error());
  auto size = json::as_optional_u64(*size_value);
  if (!size) return std::unexpected(size.error());
  asset.size = *size;
  auto signature = optional_text(*fields, "signature");
  if (!signature) return std::unexpected(signature.error());
  asset.signature = std::move(*signature);
  return std::optional<UpdateAsset>(std::move(asset));
}

Read<std::optional<UpdateAssets>> read_assets(const Value* value) {
  if (!value || value->type == Value::Type::Null) return std::optional<UpdateAssets>();
  auto fields = ObjectFields::of(*value, "struct UpdateAssets");
  if (!fields) return std::unexpected(fields.error());
  UpdateAssets assets;
  auto arm = fields->find("macos-aarch64", "macos_arm64");
  if (!arm) return std::unexpected(arm.error());
  auto arm_asset = read_asset(*arm);
  if (!arm_asset) return std::unexpected(arm_asset.error());
  assets.macos_aarch64 = std::move(*arm_asset);
  auto x64 = fields->find("macos-x86_64", "macos_x64");
  if (!x64) return std::unexpected(x64.error());
  auto x64_asset = read_asset(*x64);
  if (!x64_asset) return std::unexpected(x64_asset.error());
  assets.macos_x86_64 = std::move(*x64_asset);
  return std::optional<UpdateAssets>(std::move(assets));
}

Read<UpdateFeed> read_feed(const Value& doc) {
  auto fields = ObjectFields::of(doc, "struct UpdateFeed");
  if (!fields) return std::unexpected(fields.error());
  UpdateFeed feed;
  auto schema_value = fields->find("schema_version");
  if (!schema_value) return std::unexpected(schema_value.error());
  auto schema = json::as_optional_u32(*schema_value);
  if (!schema) return std::unexpected(schema.error());
  feed.schema_version = *schema;

  struct Text {
    std::string_view key;
    std::optional<std::string>* out;
  };
  const Text texts[] = {{"channel", &feed.channel},
                        {"published_at", nullptr},
                        {"minimum_macos", &feed.minimum_macos},
                        {"notes", &feed.notes},
                        {"notes_url", &feed.notes_url},
                        {"macos_arm64", &feed.macos_arm64},
                        {"macos_x64", &feed.macos_x64}};
  for (const Text& t : texts) {
    auto value = optional_text(*fields, t.key);
    if (!value) return std::unexpected(value.error());
    if (t.out) *t.out = std::move(*value);
  }
  auto version = fields->require("version");
  if (!version) return std::unexpected(version.error());
  auto version_text = json::as_string(**version);
  if (!version_text) return std::unexpected(version_text.error());
  feed.version = std::move(*version_text);

  auto assets_value = fields->find("assets");
  if (!assets_value) return std::unexpected(assets_value.error());
  auto assets = read_assets(*assets_value);
  if (!assets) return std::unexpected(assets.error());
  feed.assets = std::move(*assets);
  return feed;
}

}  // namespace

std::expected<UpdateFeed, UpdateError> parse_update_feed(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return std::unexpected(UpdateError::parse(doc.error().message()));
  auto feed = read_feed(*doc);
  if (!feed) return std::unexpected(UpdateError::parse(feed.error().message()));
  return std::move(*feed);
}

}  // namespace morv_update
