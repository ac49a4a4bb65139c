// Reading Codex's own session files, which are the only place Codex records
// which conversation a launch opened: every "*.jsonl" file below
// "<Codex home>/sessions", whose first line describes the conversation
// (id, working directory, start time). The files are only read; nothing is
// cached, every call lists and reads them anew.
//
// Stateless; callable from any thread. Unreadable directories, entries and
// files are skipped without a warning; what is not a regular file (a FIFO,
// a device) is skipped with a debug log, never waited on or read.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "environment.hpp"
#include "morv_core/time.hpp"

namespace morv_runtime {

struct CodexSessionMeta {
  std::string id;
  // As written in the file, not resolved.
  std::filesystem::path cwd;
  // The start time, converted to UTC.
  morv_core::Timestamp timestamp;

  bool operator==(const CodexSessionMeta&) const = default;
};

// A set of conversation ids (those on disk before a launch).
using KnownCodexIds = std::set<std::string>;

// `CODEX_HOME` as it is (even empty) when set, else "~/.codex"; none without
// either.
std::optional<std::filesystem::path> codex_home(const morv_core::EnvLookup& env);

// Appends every file below `dir` whose extension is exactly "jsonl", in the
// order the directory lists them, a subdirectory's files where it was met.
// Links to directories are followed, each directory entered once (by
// device and inode), so a link back to an ancestor ends the descent.
void collect_jsonl_files(const std::filesystem::path& dir, std::vector<std::filesystem::path>& out);

// The first line of a session file as a `CodexSessionMeta`; none when the
// file is missing or not a regular file, or the line is over 1 MiB, not
// UTF-8, not JSON or lacks what is needed. The rest is never read.
std::optional<CodexSessionMeta> read_codex_session_meta(const std::filesystem::path& path);

// The session files of `home`, optionally only those modified at or after
// `floor` (the time of the file a link points to), read in the order found.
std::vector<CodexSessionMeta> codex_sessions_since(const std::optional<std::filesystem::path>& home,
                                                   std::optional<morv_core::Timestamp> floor);

// The start-time discovery's choice: the id of the one session whose `cwd`
// is `morv_core::paths_equal` to `cwd` and whose start lies from 2 seconds
// before to 120 seconds after `started_at` (both ends included); none when
// no session or several match, since an ambiguous match must bind nothing.
std::optional<std::string> session_started_near(const std::vector<CodexSessionMeta>& metas,
                                                const std::filesystem::path& cwd,
                                                morv_core::Timestamp started_at);

// The watcher's choice: the one id, among sessions of `cwd` that are not in
// `known`, counting an id found in several files once; none when there is
// none or there are several.
std::optional<std::string> single_new_session(const std::vector<CodexSessionMeta>& metas,
                                              const std::filesystem::path& cwd,
                                              const KnownCodexIds& known);

}  // namespace morv_runtime
