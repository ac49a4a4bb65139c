// Random version-4 UUIDs (identifiers of projects, threads, agent instances,
// sessions and update transactions). Bytes come from getentropy.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace morv_core {

class Uuid {
 public:
  Uuid() = default;  // the nil UUID
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A fresh random version-4 UUID.
  static Uuid new_v4();
  // Accepts the hyphenated, 32-hex-digit, braced and URN forms, in either
  // case. The error is the reason only, e.g. "invalid group count: expected
  // 5, found 3"; character positions count from 1.
  [[nodiscard]] static std::expected<Uuid, std::string> read(std::string_view text);
  static std::optional<Uuid> parse(std::string_view text);

  // Hyphenated lower case: "67e55044-10b1-426f-9247-bb680e5fe0c8".
  std::string to_string() const;
  // The same 36 characters, without a heap allocation (no terminator).
  std::array<char, 36> to_chars() const;
  // 32 lower-case hexadecimal digits, no hyphens.
  std::string to_simple() const;

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  bool is_nil() const;

  auto operator<=>(const Uuid&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace morv_core
