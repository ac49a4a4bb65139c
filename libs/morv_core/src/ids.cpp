// Hashing of identifiers: every byte counts, so ids that differ only in the
// bits the version nibble leaves alone still spread.
#include "morv_core/ids.hpp"

#include <cstdint>

namespace morv_core {

std::size_t hash_uuid(const Uuid& uuid) {
  // FNV-1a over the 16 bytes.
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : uuid.bytes()) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

}  // namespace morv_core
