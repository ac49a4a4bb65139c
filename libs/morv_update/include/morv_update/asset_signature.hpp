// Proof that an offered disk image is the one the publisher signed: the
// asset's SHA-256 text rule, the canonical payload that the Ed25519
// signature covers, the release public key and the signature check. All of
// it runs before any byte of the image is fetched. Pure; thread-safe.
//
// Payload: compact JSON with exactly these keys in this order:
//   {"schema_version":1,"channel":"stable","version":"0.3.0",
//    "architecture":"macos-aarch64","url":"https://…","size":123,
//    "sha256":"…","minimum_macos":null}
// Strings escape only '"', '\\' and control characters (\b \t \n \f \r,
// else \u00xx); "/" and non-ASCII are written as they are.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "morv_update/update_error.hpp"
#include "morv_update/update_info.hpp"

namespace morv_update {

using PublicKey = std::array<std::uint8_t, 32>;

// The asset's SHA-256 text, trimmed. `Integrity` errors: "feed asset has
// no SHA-256; refusing an unverifiable download", "feed asset SHA-256 is
// not 64 hexadecimal characters".
std::expected<std::string, UpdateError> required_hash(const UpdateInfo& release);

// The signed bytes, or the error of `required_hash`.
std::expected<std::string, UpdateError> asset_signature_payload(const UpdateInfo& release);

// Strict standard base64 (canonical padding, no stray bits, nothing
// after). `Authenticity` errors: "invalid public key: {}", "update public
// key must contain 32 bytes, got {}".
std::expected<PublicKey, UpdateError> decode_public_key(std::string_view text);

// `Authenticity` errors, checked in this order: "feed asset has no Ed25519
// signature; refusing automatic staging", "invalid signature encoding: {}",
// "invalid signature: {}", "invalid public key: {}", then the payload's own
// error, then "asset signature verification failed".
std::expected<void, UpdateError> verify_update_signature(const UpdateInfo& release,
                                                         const PublicKey& key);

}  // namespace morv_update
