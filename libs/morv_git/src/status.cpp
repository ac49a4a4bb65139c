// Short-status parsing: classification of the two status letters and the
// component order of the paths.
#include "morv_git/status.hpp"

#include <algorithm>
#include <morv_core/paths.hpp>
#include <morv_core/utf8.hpp>

#include "morv_git/exec.hpp"

namespace morv_git {

std::string display_path(std::string_view path) { return morv_core::utf8_lossy(path); }

namespace diff {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Decodes one character at `i`, advancing `i`. A byte that does not start a
// complete sequence is U+FFFD on its own, so the bytes after it are read
// afresh.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  const int extra = b0 >= 0xF8 ? -1 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'\uFFFD';
  const std::size_t start = i;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || !is_continuation(s[i])) {
      i = start;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

ChangeKind classify(char32_t x, char32_t y) {
  if (x == U'?' && y == U'?') return ChangeKind::untracked;
  if (x == U'A') {
    switch (y) {
      case U'C':
        return ChangeKind::copied;
      case U'D':
        return ChangeKind::deleted;
      case U'R':
        return ChangeKind::renamed;
      case U'A':
      case U'U':
        return ChangeKind::unmerged;
      default:
        return ChangeKind::added;
    }
  }
  if (x == U'D') {
    switch (y) {
      case U'C':
        return ChangeKind::copied;
      case U'D':
      case U'U':
        return ChangeKind::unmerged;
      case U'R':
        return ChangeKind::renamed;
      default:
        return ChangeKind::deleted;
    }
  }
  if (x == U'U' || y == U'U') return ChangeKind::unmerged;
  if (x == U'R' || y == U'R') return ChangeKind::renamed;
  if (x == U'C') return ChangeKind::copied;
  if (y == U'A') return ChangeKind::added;
  if (y == U'C') return ChangeKind::copied;
  if (y == U'D') return ChangeKind::deleted;
  if (x == U'T' || y == U'T') return ChangeKind::type_changed;
  return ChangeKind::modified;
}

}  // namespace

std::vector<ChangedFile> parse_porcelain_status(std::string_view output) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = output.find('\0', start);
    if (nul == std::string_view::npos) {
      fields.push_back(output.substr(start));
      break;
    }
    fields.push_back(output.substr(start, nul - start));
    start = nul + 1;
  }

  std::vector<ChangedFile> files;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::string_view field = fields[k];
    if (field.size() <= 3) continue;
    std::size_t i = 0;
    const char32_t x = next_char(field, i);
    if (i >= field.size()) continue;
    const char32_t y = next_char(field, i);
    if (x == U'!' && y == U'!') continue;
    // The path starts at byte 3 (after the letters and a blank); a field
    // whose letters run past it is malformed. The path's own bytes are
    // taken as they stand, whatever their encoding.
    while (i < 3) next_char(field, i);
    if (i != 3) continue;

    ChangedFile file;
    file.path = std::string(field.substr(3));
    if (x == U'R' || x == U'C' || y == U'R' || y == U'C') {
      if (k + 1 < fields.size()) {
        ++k;
        if (!fields[k].empty()) file.old_path = std::string(fields[k]);
      }
    }
    file.index_status = x;
    file.worktree_status = y;
    file.kind = classify(x, y);
    files.push_back(std::move(file));
  }

  std::stable_sort(files.begin(), files.end(), [](const ChangedFile& a, const ChangedFile& b) {
    return morv_core::compare_paths(a.path, b.path) < 0;
  });
  return files;
}

std::expected<std::vector<ChangedFile>, GitError> worktree_changes(
    const std::filesystem::path& worktree) {
  // Bytes, not text: a decoded path would name a file that does not exist.
  auto output =
      exec::git_bytes(worktree, {"status", "--porcelain=v1", "-z", "--untracked-files=all"});
  if (!output) return std::unexpected(std::move(output.error()));
  return parse_porcelain_status(*output);
}

}  // namespace diff
}  // namespace morv_git
