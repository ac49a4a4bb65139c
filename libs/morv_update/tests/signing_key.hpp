// The publisher's side for tests: a fresh Ed25519 key pair standing in for
// the release signing key (whose public half is a build setting, so tests
// hand this one to the functions that take a key), and the asset texts a
// feed carries.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "morv_update/asset_signature.hpp"
#include "morv_update/staging.hpp"
#include "morv_update/update_info.hpp"

namespace morv_update::testing {

// Standard base64 with padding, as feeds and build settings write keys and
// signatures.
inline std::string base64(const unsigned char* bytes, std::size_t size) {
  std::vector<char> out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  return out.data();
}

// The feed's "sha256" text of an image.
inline std::string sha256_hex(std::string_view bytes) {
  std::array<std::uint8_t, 32> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
  return digest_hex(digest);
}

class SigningKey {
 public:
  SigningKey() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_.data());
  }

  const PublicKey& public_key() const { return public_key_; }
  std::string public_key_text() const { return base64(public_key_.data(), public_key_.size()); }

  // The detached signature of `payload`, in base64.
  std::string sign(std::string_view payload) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(payload.data()),
                         payload.size(), secret_.data());
    return base64(sig, sizeof sig);
  }

  // Signs the release's asset description as the publisher does.
  void sign_asset(UpdateInfo& release) const {
    release.asset.signature = sign(asset_signature_payload(release).value());
  }

 private:
  PublicKey public_key_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_{};
};

}  // namespace morv_update::testing
