// Version-4 UUIDs from the operating system's entropy source.
#include "morv_core/uuid.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morv_core {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parse_hex_digits(std::string_view text, bool hyphenated, std::array<std::uint8_t, 16>& out) {
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-') return false;
      continue;
    }
    const int v = hex_value(text[i]);
    if (v < 0 || digit >= 32) return false;
    out[digit / 2] = static_cast<std::uint8_t>(out[digit / 2] | (digit % 2 ? v : v << 4));
    ++digit;
  }
  return digit == 32;
}

// Decodes the code point at `i` (assumed valid UTF-8, as JSON strings are)
// and its byte length.
std::pair<std::string_view, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (i + len > s.size()) len = s.size() - i;
  return {s.substr(i, len), len};
}

std::string explain(std::string_view text) {
  std::string_view inner = text;
  std::size_t offset = 0;
  bool simple = true;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    inner = text.substr(1, text.size() - 2);
    offset = 1;
    simple = false;
  } else if (text.starts_with("urn:uuid:")) {
    inner = text.substr(9);
    offset = 9;
    simple = false;
  }

  std::size_t hyphens = 0;
  std::array<std::size_t, 4> bounds{};
  for (std::size_t i = 0; i < inner.size();) {
    const auto [cp, len] = code_point_at(inner, i);
    if (cp == "-") {
      if (hyphens < bounds.size()) bounds[hyphens] = i;
      ++hyphens;
    } else if (len != 1 || hex_value(cp[0]) < 0) {
      return fmt::format("invalid character: found `{}` at {}", cp, i + offset + 1);
    }
    i += len;
  }

  if (hyphens == 0 && simple) return fmt::format("invalid length: found {}", text.size());
  if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);
  constexpr std::array<std::size_t, 5> kGroupLengths = {8, 4, 4, 4, 12};
  std::size_t start = 0;
  for (std::size_t g = 0; g < 5; ++g) {
    const std::size_t end = g < 4 ? bounds[g] : inner.size();
    const std::size_t len = end - start;
    if (len != kGroupLengths[g]) {
      return fmt::format("invalid group length in group {}: expected {}, found {}", g,
                         kGroupLengths[g], len);
    }
    start = end + 1;
  }
  return fmt::format("invalid length: found {}", text.size());
}

}  // namespace

Uuid Uuid::new_v4() {
  std::array<std::uint8_t, 16> bytes{};
  // getentropy only fails for sizes above 256 or a missing syscall; an
  // identifier that is not random would silently collide, so stop instead.
  if (getentropy(bytes.data(), bytes.size()) != 0) {
    std::fprintf(stderr, "could not retrieve random bytes for uuid: %s\n", std::strerror(errno));
    std::abort();
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

std::expected<Uuid, std::string> Uuid::read(std::string_view text) {
  std::array<std::uint8_t, 16> bytes{};
  bool ok = false;
  if (text.size() == 32) {
    ok = parse_hex_digits(text, false, bytes);
  } else if (text.size() == 36) {
    ok = parse_hex_digits(text, true, bytes);
  } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    ok = parse_hex_digits(text.substr(1, 36), true, bytes);
  } else if (text.size() == 45 && text.starts_with("urn:uuid:")) {
    ok = parse_hex_digits(text.substr(9), true, bytes);
  }
  if (ok) return Uuid(bytes);
  return std::unexpected(explain(text));
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  auto read_back = read(text);
  if (!read_back) return std::nullopt;
  return *read_back;
}

std::string Uuid::to_simple() const {
  std::string out;
  out.reserve(32);
  for (std::uint8_t b : bytes_) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::array<char, 36> Uuid::to_chars() const {
  std::array<char, 36> out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
    out[at++] = kHex[bytes_[i] >> 4];
    out[at++] = kHex[bytes_[i] & 0x0F];
  }
  return out;
}

std::string Uuid::to_string() const {
  const std::array<char, 36> chars = to_chars();
  return std::string(chars.data(), chars.size());
}

bool Uuid::is_nil() const {
  for (std::uint8_t b : bytes_)
    if (b != 0) return false;
  return true;
}

}  // namespace morv_core
