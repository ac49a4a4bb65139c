// New-worktree directory rule.
#include "morv_git/path.hpp"

#include <morv_core/paths.hpp>
#include <morv_core/utf8.hpp>
#include <string>
#include <vector>

namespace morv_git::path {
namespace {

namespace fs = std::filesystem;

std::string repo_name(const fs::path& top_level) {
  const auto parts = morv_core::path_components(top_level.native());
  if (parts.empty()) return "repo";
  const std::string_view last = parts.back();
  if (last == "/" || last == "." || last == ".." || !morv_core::is_valid_utf8(last)) return "repo";
  return std::string(last);
}

// Appends like a path join: a text starting with "/" replaces the whole.
void join(std::string& base, std::string_view more) {
  if (!more.empty() && more.front() == '/') {
    base = std::string(more);
    return;
  }
  if (!base.empty() && base.back() != '/') base += '/';
  base += more;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = text.find(from, start);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(start, hit - start));
    out.append(to);
    start = hit + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string normalise(std::string_view joined) {
  std::vector<std::string_view> result;
  bool absolute = false;
  std::size_t start = 0;
  if (!joined.empty() && joined.front() == '/') {
    absolute = true;
    start = 1;
  }
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string_view::npos) slash = joined.size();
    const std::string_view part = joined.substr(start, slash - start);
    if (part == "..") {
      if (!result.empty()) result.pop_back();
    } else if (!part.empty() && part != ".") {
      result.push_back(part);
    }
    start = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < result.size(); ++k) {
    if (k > 0) out += '/';
    out += result[k];
  }
  return out;
}

}  // namespace

fs::path worktree_path(const fs::path& top_level, std::string_view dir_template,
                       std::string_view name) {
  const std::string repo = repo_name(top_level);
  std::string base = top_level.native();
  if (dir_template.find("{repo}") != std::string_view::npos) {
    join(base, replace_all(dir_template, "{repo}", repo));
  } else {
    join(base, dir_template);
    join(base, repo);
  }

  std::string dir_name(name);
  for (char& c : dir_name) {
    if (c == '/' || c == ':' || c == '\\') c = '-';
  }
  join(base, dir_name);
  return fs::path(normalise(base));
}

}  // namespace morv_git::path
