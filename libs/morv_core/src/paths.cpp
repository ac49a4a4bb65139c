// Component-wise path comparison, canonical forms and the existence
// queries.
#include "morv_core/paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "morv_core/utf8.hpp"

namespace morv_core {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  if (!path.empty() && path.front() == '/') {
    parts.emplace_back(path.substr(0, 1));
    i = 1;
  }
  bool first = parts.empty();
  while (i < path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view part = path.substr(i, end - i);
    if (!part.empty() && (part != "." || first)) parts.push_back(part);
    if (!part.empty()) first = false;
    i = end + 1;
  }
  return parts;
}

std::strong_ordering compare_paths(std::string_view a, std::string_view b) {
  const auto pa = path_components(a);
  const auto pb = path_components(b);
  const std::size_t n = std::min(pa.size(), pb.size());
  for (std::size_t k = 0; k < n; ++k) {
    const int c = pa[k].compare(pb[k]);
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return pa.size() <=> pb.size();
}

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(text.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

std::filesystem::path weakly_canonical_path(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved;
}

bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto ca = canonical_path(a);
  const auto cb = canonical_path(b);
  if (ca && cb) return lexically_equal_paths(*ca, *cb);
  return lexically_equal_paths(a, b);
}

bool names_directory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool nothing_at(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace morv_core
