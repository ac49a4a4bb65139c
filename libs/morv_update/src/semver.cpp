// The semantic-version parser, printer and order.
#include "morv_update/semver.hpp"

#include <fmt/format.h>

#include <vector>

namespace morv_update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) {
  for (const char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

std::string describe_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u >= 0x7f) return fmt::format("byte 0x{:02x}", u);
  return fmt::format("character '{}'", c);
}

// Reads one numeric part at `text[at]`.
std::expected<std::uint64_t, std::string> number(std::string_view text, std::size_t& at,
                                                 std::string_view what) {
  const std::size_t start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  if (at == start) {
    if (at == text.size()) {
      return std::unexpected(fmt::format("unexpected end of input while parsing {}", what));
    }
    return std::unexpected(
        fmt::format("unexpected {} while parsing {}", describe_char(text[at]), what));
  }
  const std::string_view digits = text.substr(start, at - start);
  if (digits.size() > 1 && digits[0] == '0') {
    return std::unexpected(fmt::format("invalid leading zero in {}", what));
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - d) / 10) {
      return std::unexpected(fmt::format("value of {} exceeds u64::MAX", what));
    }
    value = value * 10 + d;
  }
  return value;
}

std::expected<void, std::string> identifiers(std::string_view text, bool pre_release) {
  const std::string_view what = pre_release ? "pre-release identifier" : "build metadata";
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view id =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (id.empty()) return std::unexpected(fmt::format("empty identifier segment in {}", what));
    for (const char c : id) {
      if (!is_ident_char(c)) {
        return std::unexpected(fmt::format("unexpected {} in {}", describe_char(c), what));
      }
    }
    if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) {
      return std::unexpected(fmt::format("invalid leading zero in {}", what));
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// Numeric identifiers below alphanumeric ones, numbers by value, text by
// bytes; for build metadata, equal values with different leading zeros
// fall back to the bytes.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool an = all_digits(a);
  const bool bn = all_digits(b);
  if (an && bn) {
    const auto strip = [](std::string_view s) {
      while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
      return s;
    };
    const std::string_view sa = strip(a);
    const std::string_view sb = strip(b);
    if (sa.size() != sb.size()) return sa.size() <=> sb.size();
    if (const auto c = sa.compare(sb); c != 0) return c <=> 0;
    return a.compare(b) <=> 0;
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(std::string_view a, std::string_view b) {
  const auto pa = split_dots(a);
  const auto pb = split_dots(b);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    if (const auto c = compare_identifier(pa[i], pb[i]); c != 0) return c;
  }
  return pa.size() <=> pb.size();
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  if (text.empty()) return std::unexpected("empty string, expected a semver version");
  SemVer v;
  std::size_t at = 0;
  auto major = number(text, at, "major version number");
  if (!major) return std::unexpected(major.error());
  const auto dot = [&](std::string_view after) -> std::expected<void, std::string> {
    if (at == text.size()) {
      return std::unexpected(fmt::format("unexpected end of input after {}", after));
    }
    if (text[at] != '.') {
      return std::unexpected(fmt::format("unexpected {} after {}", describe_char(text[at]), after));
    }
    ++at;
    return {};
  };
  if (auto d = dot("major version number"); !d) return std::unexpected(d.error());
  auto minor = number(text, at, "minor version number");
  if (!minor) return std::unexpected(minor.error());
  if (auto d = dot("minor version number"); !d) return std::unexpected(d.error());
  auto patch = number(text, at, "patch version number");
  if (!patch) return std::unexpected(patch.error());
  v.major_ = *major;
  v.minor_ = *minor;
  v.patch_ = *patch;

  std::string_view rest = text.substr(at);
  if (!rest.empty() && rest[0] != '-' && rest[0] != '+') {
    return std::unexpected(
        fmt::format("unexpected {} after patch version number", describe_char(rest[0])));
  }
  if (rest.starts_with('-')) {
    const std::size_t plus = rest.find('+');
    const std::string_view pre = rest.substr(1, plus == std::string_view::npos ? plus : plus - 1);
    if (auto ok = identifiers(pre, true); !ok) return std::unexpected(ok.error());
    v.pre_ = std::string(pre);
    rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus);
  }
  if (rest.starts_with('+')) {
    const std::string_view build = rest.substr(1);
    if (auto ok = identifiers(build, false); !ok) return std::unexpected(ok.error());
    v.build_ = std::string(build);
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = marketing();
  if (!pre_.empty()) s += "-" + pre_;
  if (!build_.empty()) s += "+" + build_;
  return s;
}

std::string SemVer::marketing() const { return fmt::format("{}.{}.{}", major_, minor_, patch_); }

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (const auto c = major_ <=> other.major_; c != 0) return c;
  if (const auto c = minor_ <=> other.minor_; c != 0) return c;
  if (const auto c = patch_ <=> other.patch_; c != 0) return c;
  if (pre_.empty() != other.pre_.empty()) {
    return pre_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (!pre_.empty()) {
    if (const auto c = compare_lists(pre_, other.pre_); c != 0) return c;
  }
  if (build_.empty() != other.build_.empty()) {
    return build_.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (build_.empty()) return std::strong_ordering::equal;
  return compare_lists(build_, other.build_);
}

std::expected<std::string, UpdateError> version_path_component(std::string_view text) {
  auto version = SemVer::parse(text);
  if (!version) return std::unexpected(UpdateError::parse(version.error()));
  return version->to_string();
}

}  // namespace morv_update
