// The walk of Codex's session tree and the reading of each file's first line.
#include "codex_sessions.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <utility>

#include "morv_core/agent_file.hpp"
#include "morv_core/directory_walk.hpp"
#include "morv_core/paths.hpp"
#include "morv_core/utf8.hpp"

namespace morv_runtime {
namespace {

// The text after the last dot; a name that only begins with a dot has none.
bool has_jsonl_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "jsonl";
}

// Session files are Codex's, so a link to one is followed; the first line
// carries Codex's instructions as well, so it may run to many kilobytes.
constexpr std::size_t kFirstLineLimit = std::size_t{1} << 20;

std::optional<std::string> string_at(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::filesystem::path> codex_home(const morv_core::EnvLookup& env) {
  if (auto configured = env("CODEX_HOME")) return std::filesystem::path(*configured);
  if (auto home = home_dir(env)) return *home / ".codex";
  return std::nullopt;
}

void collect_jsonl_files(const std::filesystem::path& dir,
                         std::vector<std::filesystem::path>& out) {
  morv_core::walk_files(dir, [&out](const std::filesystem::path& path, std::string_view name) {
    if (has_jsonl_extension(name)) out.push_back(path);
    return false;
  });
}

std::optional<CodexSessionMeta> read_codex_session_meta(const std::filesystem::path& path) {
  const auto line =
      morv_core::read_agent_file_first_line(path, kFirstLineLimit, morv_core::FinalLink::Follow);
  if (!line || !morv_core::is_valid_utf8(*line)) return std::nullopt;
  const auto doc = nlohmann::json::parse(*line, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  if (string_at(doc, "type") != "session_meta") return std::nullopt;
  const auto payload = doc.find("payload");
  if (payload == doc.end()) return std::nullopt;

  // A present "id" decides, even when it is unusable.
  std::optional<std::string> id;
  if (payload->is_object() && payload->contains("id")) {
    id = string_at(*payload, "id");
  } else if (payload->is_object()) {
    id = string_at(*payload, "session_id");
  }
  if (!id) return std::nullopt;

  const auto cwd = payload->is_object() ? string_at(*payload, "cwd") : std::nullopt;
  if (!cwd) return std::nullopt;

  std::optional<std::string> stamp;
  if (payload->is_object() && payload->contains("timestamp")) {
    stamp = string_at(*payload, "timestamp");
  } else {
    stamp = string_at(doc, "timestamp");
  }
  if (!stamp) return std::nullopt;
  const auto timestamp = morv_core::parse_rfc3339(*stamp);
  if (!timestamp) return std::nullopt;

  return CodexSessionMeta{std::move(*id), std::filesystem::path(*cwd), *timestamp};
}

std::vector<CodexSessionMeta> codex_sessions_since(const std::optional<std::filesystem::path>& home,
                                                   std::optional<morv_core::Timestamp> floor) {
  std::vector<CodexSessionMeta> metas;
  if (!home) return metas;
  std::vector<std::filesystem::path> files;
  collect_jsonl_files(*home / "sessions", files);
  for (const auto& file : files) {
    if (floor) {
      struct stat info {};
      if (::stat(file.c_str(), &info) != 0) continue;
      const morv_core::Timestamp modified{std::chrono::seconds(info.st_mtim.tv_sec) +
                                          std::chrono::nanoseconds(info.st_mtim.tv_nsec)};
      if (modified < *floor) continue;
    }
    if (auto meta = read_codex_session_meta(file)) metas.push_back(std::move(*meta));
  }
  return metas;
}

std::optional<std::string> session_started_near(const std::vector<CodexSessionMeta>& metas,
                                                const std::filesystem::path& cwd,
                                                morv_core::Timestamp started_at) {
  const auto earliest = started_at - std::chrono::seconds(2);
  const auto latest = started_at + std::chrono::seconds(120);
  const CodexSessionMeta* found = nullptr;
  for (const auto& meta : metas) {
    if (meta.timestamp < earliest || meta.timestamp > latest) continue;
    if (!morv_core::paths_equal(meta.cwd, cwd)) continue;
    if (found != nullptr) return std::nullopt;
    found = &meta;
  }
  if (found == nullptr) return std::nullopt;
  return found->id;
}

std::optional<std::string> single_new_session(const std::vector<CodexSessionMeta>& metas,
                                              const std::filesystem::path& cwd,
                                              const KnownCodexIds& known) {
  std::set<std::string> ids;  // ascending byte order, duplicates merged
  for (const auto& meta : metas) {
    if (known.contains(meta.id) || !morv_core::paths_equal(meta.cwd, cwd)) continue;
    ids.insert(meta.id);
  }
  if (ids.size() != 1) return std::nullopt;
  return *ids.begin();
}

}  // namespace morv_runtime
