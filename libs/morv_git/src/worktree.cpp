// Worktree listing and the queries built on it.
#include "morv_git/worktree.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <morv_core/paths.hpp>
#include <morv_core/utf8.hpp>
#include <optional>
#include <system_error>

#include "morv_git/exec.hpp"
#include "morv_git/status.hpp"
#include "parallel_each.hpp"
#include "run_git.hpp"
#include "worktree_detail.hpp"

namespace morv_git::worktree {
namespace {

namespace fs = std::filesystem;

// A path that git printed on its own line: only git's line feed goes, since
// blanks and even line breaks may belong to the path itself.
fs::path printed_path(std::string output) {
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return fs::path(std::move(output));
}

// The record being read; flushed at a blank line, at the next "worktree "
// line and at the end of the text.
struct Pending {
  std::optional<std::string> path;
  std::optional<std::string> branch;
  bool bare = false;
  bool locked = false;
  bool detached = false;
};

void flush(Pending& pending, const fs::path& repo, std::vector<WorktreeView>& out) {
  if (pending.path) {
    WorktreeView view;
    view.path = fs::path(*pending.path);
    if (!pending.detached) view.branch = pending.branch;
    view.locked = pending.locked;
    view.bare = pending.bare;
    view.is_main = out.empty() || morv_core::paths_equal(view.path, repo);
    out.push_back(std::move(view));
  }
  pending = Pending{};
}

// With a resolvable repository only a resolvable entry at the same place
// is main; the first-entry rule of `flush` is a fallback for a vanished
// repository.
void mark_main(std::vector<WorktreeView>& views, const fs::path& repo) {
  const auto canonical_repo = morv_core::canonical_path(repo);
  if (!canonical_repo) return;
  for (WorktreeView& view : views) {
    const auto canonical = morv_core::canonical_path(view.path);
    view.is_main = canonical && morv_core::lexically_equal_paths(*canonical, *canonical_repo);
  }
}

// Whether a ".git" entry is in `dir` or in a directory above it, or may be
// because one of them cannot be examined: without git, only its absence
// proves that no repository contains `dir`.
bool may_be_in_repository(const fs::path& dir) {
  std::error_code error;
  fs::path at = morv_core::canonical_path(dir).value_or(fs::absolute(dir, error));
  if (error) return true;
  for (;;) {
    struct stat info {};
    if (::lstat((at / ".git").c_str(), &info) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) return true;
    fs::path parent = at.parent_path();
    if (parent == at || parent.empty()) return false;
    at = std::move(parent);
  }
}

// One reader for both forms of the listing: records of lines ending in a
// line feed (a carriage return before it goes too), or of NUL-terminated
// fields, where a path keeps every byte it has.
std::vector<WorktreeView> parse_records(std::string_view text, const fs::path& repo,
                                        char terminator) {
  std::vector<WorktreeView> out;
  Pending pending;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(terminator, start);
    std::string_view line;
    if (end == std::string_view::npos) {
      line = text.substr(start);
      start = text.size();
    } else {
      line = text.substr(start, end - start);
      if (terminator == '\n' && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      start = end + 1;
    }

    if (line.empty()) {
      flush(pending, repo, out);
    } else if (line.starts_with("worktree ")) {
      if (pending.path) flush(pending, repo, out);
      pending.path = std::string(line.substr(9));
    } else if (line.starts_with("branch ")) {
      std::string_view branch = line.substr(7);
      if (branch.starts_with("refs/heads/")) branch.remove_prefix(11);
      pending.branch = morv_core::utf8_lossy(branch);
    } else if (line == "bare") {
      pending.bare = true;
    } else if (line == "detached") {
      pending.detached = true;
    } else if (line.starts_with("locked")) {
      pending.locked = true;
    }
  }
  flush(pending, repo, out);
  mark_main(out, repo);
  return out;
}

// Whether `dir` holds a ".git" entry, as the top level of every checkout
// does; true as well when that cannot be told.
bool has_git_entry(const fs::path& dir) {
  struct stat info {};
  return ::lstat((dir / ".git").c_str(), &info) == 0 || errno != ENOENT;
}

// git names a main worktree whose git directory is kept apart from its
// checkout (a submodule's, under the superproject's ".git/modules", or one
// made with --separate-git-dir) by that git directory. The checkout is
// what the git directory's core.worktree names, or, failing that, the top
// level of `repo` when `repo` is inside that checkout. None when `listed`
// is a checkout already, or when git cannot tell.
std::optional<fs::path> checkout_of_main_entry(const fs::path& listed, const fs::path& repo) {
  if (has_git_entry(listed)) return std::nullopt;
  if (auto top = repo_root(listed)) return *top;
  auto git_dir = exec::git_bytes(repo, {"rev-parse", "--path-format=absolute", "--git-dir"});
  if (!git_dir || !morv_core::paths_equal(printed_path(std::move(*git_dir)), listed)) {
    return std::nullopt;
  }
  if (auto top = repo_root(repo)) return *top;
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<WorktreeView>, GitError> list_entries(const fs::path& repo) {
  auto listing = exec::git_bytes(repo, {"worktree", "list", "--porcelain", "-z"});
  if (!listing) return std::unexpected(std::move(listing.error()));
  std::vector<WorktreeView> views = parse_porcelain_z(*listing, repo);
  if (!views.empty() && !views.front().bare) {
    if (auto checkout = checkout_of_main_entry(views.front().path, repo)) {
      views.front().path = std::move(*checkout);
      mark_main(views, repo);
    }
  }
  return views;
}

std::vector<WorktreeView> parse_porcelain(std::string_view text, const fs::path& repo) {
  return parse_records(text, repo, '\n');
}

std::vector<WorktreeView> parse_porcelain_z(std::string_view bytes, const fs::path& repo) {
  return parse_records(bytes, repo, '\0');
}

std::expected<std::vector<WorktreeView>, GitError> list_worktrees(const fs::path& repo) {
  auto listed = list_entries(repo);
  if (!listed) return listed;
  std::vector<WorktreeView> views = std::move(*listed);
  detail::parallel_each(views.size(), [&views](std::size_t i) {
    WorktreeView& view = views[i];
    if (view.bare) return;
    const auto changes = diff::worktree_changes(view.path);
    view.dirty = changes && !changes->empty();
  });
  return views;
}

std::expected<fs::path, GitError> repo_root(const fs::path& dir) {
  auto text = exec::git_bytes(dir, {"rev-parse", "--show-toplevel"});
  if (!text) return std::unexpected(std::move(text.error()));
  return printed_path(std::move(*text));
}

std::expected<fs::path, GitError> main_worktree_path(const fs::path& dir) {
  auto text = exec::git_bytes(dir, {"rev-parse", "--path-format=absolute", "--git-common-dir"});
  if (!text) return std::unexpected(std::move(text.error()));
  const fs::path common = printed_path(std::move(*text));
  const auto parts = morv_core::path_components(common.native());
  if (!parts.empty() && parts.back() == ".git") {
    fs::path parent = parent_of(common);
    return parent.empty() ? common : parent;
  }

  // A git directory apart from its checkout (a submodule's, a bare
  // repository): git lists the main worktree first, unless there is none.
  // One whose checkout git cannot name leaves the top level of `dir`.
  auto top = repo_root(dir);
  if (!top) return std::unexpected(std::move(top.error()));
  if (const auto views = list_entries(*top); views && !views->empty()) {
    const WorktreeView& first = views->front();
    if (!first.bare && has_git_entry(first.path)) return first.path;
  }
  return *top;
}

std::expected<bool, GitError> is_inside_work_tree(const fs::path& dir) {
  // git's messages follow the user's language; only the untranslated one can
  // tell "no repository here" from a repository git refuses.
  static const morv_core::EnvOverlay kUntranslated = {{"LC_ALL", "C"}};
  static constexpr std::string_view kArgs[] = {"rev-parse", "--is-inside-work-tree"};
  detail::StringSink out;
  auto ran = detail::run_git(detail::system_launcher(), dir, kArgs, out, kUntranslated);
  if (!ran) {
    const GitError& error = ran.error();
    if (error.kind() == GitError::Kind::GitNotFound && !may_be_in_repository(dir)) return false;
    // Only the refusals of the search upwards; "not a git repository: {}"
    // without them names a repository git cannot read (a broken ".git" file).
    if (error.kind() == GitError::Kind::CommandFailed && error.status() == 128 &&
        error.stderr_text().starts_with("fatal: not a git repository (or any ")) {
      return false;
    }
    return std::unexpected(ran.error());
  }
  const std::string_view answer = morv_core::trim_white_space(out.bytes);
  if (answer == "true") return true;
  if (answer == "false") return false;
  return std::unexpected(
      GitError::other(fmt::format("unexpected answer of git rev-parse --is-inside-work-tree: {}",
                                  morv_core::utf8_lossy(answer))));
}

}  // namespace morv_git::worktree
