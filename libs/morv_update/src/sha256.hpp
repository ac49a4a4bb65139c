// Streaming SHA-256 over libsodium: bytes are hashed as they arrive, in one
// pass.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "sodium_init.hpp"

namespace morv_update {

class Sha256 {
 public:
  Sha256() {
    ensure_sodium();
    crypto_hash_sha256_init(&state_);
  }
  void update(std::string_view bytes) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size());
  }
  std::array<std::uint8_t, 32> finish() {
    std::array<std::uint8_t, 32> digest{};
    crypto_hash_sha256_final(&state_, digest.data());
    return digest;
  }

 private:
  crypto_hash_sha256_state state_;
};

}  // namespace morv_update
