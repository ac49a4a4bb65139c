// The asset's hash rule, the signed payload and the Ed25519 check.
#include "morv_update/asset_signature.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <vector>

#include "morv_core/json_text.hpp"
#include "morv_core/utf8.hpp"
#include "sodium_init.hpp"

namespace morv_update {
namespace {

using morv_core::append_json_string;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_base64_symbol(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Strict standard base64; the error says why the text is refused.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!is_base64_symbol(c) && c != '=') {
      const auto u = static_cast<unsigned char>(c);
      return std::unexpected(u >= 0x20 && u < 0x7f
                                 ? fmt::format("invalid symbol '{}' at offset {}", c, i)
                                 : fmt::format("invalid byte 0x{:02x} at offset {}", u, i));
    }
  }
  if (text.size() % 4 != 0) return std::unexpected(fmt::format("invalid length {}", text.size()));
  ensure_sodium();
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::unexpected("invalid padding or trailing bits");
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::expected<std::string, UpdateError> required_hash(const UpdateInfo& release) {
  const std::string_view trimmed =
      release.asset.sha256 ? morv_core::trim_white_space(*release.asset.sha256) : "";
  if (trimmed.empty()) {
    return std::unexpected(
        UpdateError::integrity("feed asset has no SHA-256; refusing an unverifiable download"));
  }
  bool hex = trimmed.size() == 64;
  for (const char c : trimmed) hex = hex && is_hex(c);
  if (!hex) {
    return std::unexpected(
        UpdateError::integrity("feed asset SHA-256 is not 64 hexadecimal characters"));
  }
  return std::string(trimmed);
}

std::expected<std::string, UpdateError> asset_signature_payload(const UpdateInfo& release) {
  auto hash = required_hash(release);
  if (!hash) return std::unexpected(hash.error());
  std::string out = fmt::format("{{\"schema_version\":{},\"channel\":", release.schema_version);
  append_json_string(out, release.channel);
  out += ",\"version\":";
  append_json_string(out, release.version.to_string());
  out += ",\"architecture\":";
  append_json_string(out, kArchitecture);
  out += ",\"url\":";
  append_json_string(out, release.asset.url);
  out += ",\"size\":";
  out += release.asset.size ? std::to_string(*release.asset.size) : "null";
  out += ",\"sha256\":";
  append_json_string(out, *hash);
  out += ",\"minimum_macos\":";
  if (release.minimum_macos) {
    append_json_string(out, *release.minimum_macos);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

std::expected<PublicKey, UpdateError> decode_public_key(std::string_view text) {
  auto bytes = decode_base64(morv_core::trim_white_space(text));
  if (!bytes)
    return std::unexpected(UpdateError::authenticity("invalid public key: " + bytes.error()));
  if (bytes->size() != 32) {
    return std::unexpected(UpdateError::authenticity(
        fmt::format("update public key must contain 32 bytes, got {}", bytes->size())));
  }
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

std::expected<void, UpdateError> verify_update_signature(const UpdateInfo& release,
                                                         const PublicKey& key) {
  const std::string_view text =
      release.asset.signature ? morv_core::trim_white_space(*release.asset.signature) : "";
  if (text.empty()) {
    return std::unexpected(UpdateError::authenticity(
        "feed asset has no Ed25519 signature; refusing automatic staging"));
  }
  auto signature = decode_base64(text);
  if (!signature) {
    return std::unexpected(
        UpdateError::authenticity("invalid signature encoding: " + signature.error()));
  }
  if (signature->size() != crypto_sign_BYTES) {
    return std::unexpected(UpdateError::authenticity(
        fmt::format("invalid signature: signature must be {} bytes, got {}", crypto_sign_BYTES,
                    signature->size())));
  }
  ensure_sodium();
  if (crypto_core_ed25519_is_valid_point(key.data()) != 1) {
    return std::unexpected(UpdateError::authenticity(
        "invalid public key: not a valid Ed25519 point of the main subgroup"));
  }
  auto payload = asset_signature_payload(release);
  if (!payload) return std::unexpected(payload.error());
  if (crypto_sign_verify_detached(signature->data(),
                                  reinterpret_cast<const unsigned char*>(payload->data()),
                                  payload->size(), key.data()) != 0) {
    return std::unexpected(UpdateError::authenticity("asset signature verification failed"));
  }
  return {};
}

}  // namespace morv_update
