// Converting the generic state document into records. Members are visited
// in the document's (sorted) order, so the first failure reported is the
// one whose member name sorts first; absent required members are reported
// afterwards in declaration order.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "morv_core/debug_text.hpp"
#include "read_errors.hpp"
#include "state_format.hpp"

namespace morv_store {
namespace {

using nlohmann::json;
using namespace morv_core;

struct FieldReader {
  std::string_view name;
  bool required;
  std::function<ReadStatus(const json&)> read;
};

// Reads the members of `object` (an object) through `fields`; members
// without a reader are skipped.
ReadStatus read_fields(const json& object, const std::vector<FieldReader>& fields) {
  std::vector<bool> seen(fields.size(), false);
  for (auto it = object.begin(); it != object.end(); ++it) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != it.key()) continue;
      seen[i] = true;
      if (auto status = fields[i].read(it.value()); !status) return status;
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) return missing_field(fields[i].name);
  }
  return {};
}

ReadStatus read_string(const json& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.get<std::string>();
  return {};
}

ReadStatus read_path(const json& v, std::filesystem::path& out) {
  if (!v.is_string()) return invalid_type(v, "path string");
  out = std::filesystem::path(v.get<std::string>());
  return {};
}

ReadStatus read_bool(const json& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.get<bool>();
  return {};
}

// Integers: a JSON integer in range, never a fraction.
template <class Int>
ReadStatus read_integer(const json& v, Int& out, std::string_view expected) {
  if (v.is_number_unsigned()) {
    const std::uint64_t n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
      return invalid_value(v, expected);
    out = static_cast<Int>(n);
    return {};
  }
  if (v.is_number_integer()) {
    const std::int64_t n = v.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<Int>) {
      // "-0" is read as a signed zero; it is the number 0 all the same.
      if (n == 0) {
        out = 0;
        return {};
      }
      return invalid_value(v, expected);
    } else {
      if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
        return invalid_value(v, expected);
      out = static_cast<Int>(n);
      return {};
    }
  }
  return invalid_type(v, expected);
}

ReadStatus read_string_list(const json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  out.clear();
  for (const json& e : v) {
    std::string s;
    if (auto status = read_string(e, s); !status) return status;
    out.push_back(std::move(s));
  }
  return {};
}

template <class T, class Reader>
ReadStatus read_list(const json& v, std::vector<T>& out, Reader reader) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  out.clear();
  for (const json& e : v) {
    T item;
    if (auto status = reader(e, item); !status) return status;
    out.push_back(std::move(item));
  }
  return {};
}

// Null (and an absent member) leave the value absent.
template <class T, class Reader>
ReadStatus read_optional(const json& v, std::optional<T>& out, Reader reader) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T value{};
  if (auto status = reader(v, value); !status) return status;
  out = std::move(value);
  return {};
}

ReadStatus read_uuid(const json& v, Uuid& out) {
  if (!v.is_string()) return invalid_type(v, "a formatted UUID string");
  auto parsed = morv_core::Uuid::read(v.get_ref<const std::string&>());
  if (!parsed) return std::unexpected("UUID parsing failed: " + parsed.error());
  out = *parsed;
  return {};
}

template <class Tag>
ReadStatus read_id(const json& v, Id<Tag>& out) {
  Uuid uuid;
  if (auto status = read_uuid(v, uuid); !status) return status;
  out = Id<Tag>(uuid);
  return {};
}

ReadStatus read_timestamp(const json& v, Timestamp& out) {
  if (!v.is_string()) return invalid_type(v, "an RFC 3339 formatted date and time string");
  auto parsed = morv_core::read_rfc3339(v.get_ref<const std::string&>());
  if (!parsed) return std::unexpected(parsed.error());
  out = *parsed;
  return {};
}

// An externally tagged enumeration: the variant's name as a string, or an
// object with that name as its single member. `index` is the variant's
// position in `names`; `payload` the one member's value, or null for the
// string form (a variant with fields then has none).
struct Tagged {
  std::size_t index = 0;
  const json* payload = nullptr;
};

std::expected<Tagged, std::string> read_external_tag(
    const json& v, std::initializer_list<std::string_view> names) {
  const std::string* name = nullptr;
  const json* payload = nullptr;
  if (v.is_string()) {
    name = &v.get_ref<const std::string&>();
  } else if (v.is_object()) {
    if (v.size() != 1) return invalid_value(v, "map with a single key");
    name = &v.begin().key();
    payload = &v.begin().value();
  } else {
    return invalid_type(v, "string or map");
  }
  std::size_t index = 0;
  for (std::string_view n : names) {
    if (n == *name) return Tagged{index, payload};
    ++index;
  }
  return unknown_variant(*name, names);
}

// An enumeration whose variants have no fields.
template <class Enum>
ReadStatus read_unit_enum(const json& v, Enum& out, std::initializer_list<std::string_view> names) {
  auto tag = read_external_tag(v, names);
  if (!tag) return std::unexpected(tag.error());
  if (tag->payload && !tag->payload->is_null()) return invalid_type(*tag->payload, "unit");
  out = static_cast<Enum>(tag->index);
  return {};
}

ReadStatus read_project_kind(const json& v, ProjectKind& out) {
  return read_unit_enum(v, out, {"Git", "Directory"});
}

ReadStatus read_desired(const json& v, DesiredProcessState& out) {
  return read_unit_enum(v, out, {"open", "closed"});
}

ReadStatus read_turn(const json& v, PersistedTurnHint& out) {
  return read_unit_enum(v, out, {"idle", "working", "finished", "failed", "interrupted"});
}

ReadStatus read_agent_kind(const json& v, AgentKind& out) {
  auto tag = read_external_tag(v, {"Pi", "Codex", "Claude", "Custom"});
  if (!tag) return std::unexpected(tag.error());
  if (tag->index < 3) {
    if (tag->payload && !tag->payload->is_null()) return invalid_type(*tag->payload, "unit");
    static const AgentKind kBuiltIn[] = {AgentKind::Pi{}, AgentKind::Codex{}, AgentKind::Claude{}};
    out = kBuiltIn[tag->index];
    return {};
  }
  if (!tag->payload) return invalid_type_described("unit variant", "struct variant");
  const json& inner = *tag->payload;
  if (!inner.is_object()) return invalid_type(inner, "struct variant");
  AgentKind::Custom custom;
  const std::vector<FieldReader> fields{
      {"command", true, [&](const json& j) { return read_string(j, custom.command); }},
      {"args", true, [&](const json& j) { return read_string_list(j, custom.args); }},
  };
  auto status = read_fields(inner, fields);
  if (!status) return status;
  out = std::move(custom);
  return {};
}

// An internally tagged enumeration: the member `tag_name` selects the
// variant wherever it stands in the object.
std::expected<std::size_t, std::string> read_internal_tag(
    const json& v, std::string_view tag_name, std::string_view expected,
    std::initializer_list<std::string_view> names) {
  if (!v.is_object()) return invalid_type(v, expected);
  const auto it = v.find(tag_name);
  if (it == v.end()) return missing_field(tag_name);
  if (!it->is_string()) return invalid_type(*it, "variant identifier");
  const std::string& name = it->get_ref<const std::string&>();
  std::size_t index = 0;
  for (std::string_view n : names) {
    if (n == name) return index;
    ++index;
  }
  return unknown_variant(name, names);
}

ReadStatus read_workspace(const json& v, ThreadWorkspace& out) {
  auto index = read_internal_tag(v, "kind", "internally tagged enum ThreadWorkspace",
                                 {"git_worktree", "directory"});
  if (!index) return std::unexpected(index.error());
  out.kind = *index == 0 ? ThreadWorkspace::Kind::GitWorktree : ThreadWorkspace::Kind::Directory;
  return read_fields(v, {{"path", true, [&](const json& j) { return read_path(j, out.path); }}});
}

ReadStatus read_provider_ref(const json& v, ProviderSessionRef& out) {
  auto index = read_internal_tag(v, "provider", "internally tagged enum ProviderSessionRef",
                                 {"pending_identity", "pi", "codex", "claude", "unsupported"});
  if (!index) return std::unexpected(index.error());
  switch (*index) {
    case 0:
      out = ProviderSessionRef::PendingIdentity{};
      return {};
    case 1:
    case 3: {
      Uuid session;
      auto status = read_fields(
          v, {{"session_id", true, [&](const json& j) { return read_uuid(j, session); }}});
      if (!status) return status;
      if (*index == 1) {
        out = ProviderSessionRef::Pi{session};
      } else {
        out = ProviderSessionRef::Claude{session};
      }
      return {};
    }
    case 2: {
      ProviderSessionRef::Codex codex;
      auto status = read_fields(
          v, {{"thread_id", true, [&](const json& j) { return read_string(j, codex.thread_id); }}});
      if (!status) return status;
      out = std::move(codex);
      return {};
    }
    default:
      out = ProviderSessionRef::Unsupported{};
      return {};
  }
}

ReadStatus read_project(const json& v, Project& p) {
  if (!v.is_object()) return invalid_type(v, "struct Project");
  p = Project{};
  const std::vector<FieldReader> fields{
      {"id", true, [&](const json& j) { return read_id(j, p.id); }},
      {"name", true, [&](const json& j) { return read_string(j, p.name); }},
      {"main_path", true, [&](const json& j) { return read_path(j, p.main_path); }},
      {"kind", false, [&](const json& j) { return read_project_kind(j, p.kind); }},
      {"worktree_dir_template", true,
       [&](const json& j) { return read_string(j, p.worktree_dir_template); }},
      {"quick_base", false,
       [&](const json& j) { return read_optional(j, p.quick_base, read_string); }},
      {"preferred_editor", false,
       [&](const json& j) { return read_optional(j, p.preferred_editor, read_string); }},
      {"created_at", true, [&](const json& j) { return read_timestamp(j, p.created_at); }},
  };
  return read_fields(v, fields);
}

ReadStatus read_thread(const json& v, AgentThread& t) {
  if (!v.is_object()) return invalid_type(v, "struct AgentThread");
  t = AgentThread{};
  const std::vector<FieldReader> fields{
      {"id", true, [&](const json& j) { return read_id(j, t.id); }},
      {"project_id", true, [&](const json& j) { return read_id(j, t.project_id); }},
      {"title", true, [&](const json& j) { return read_string(j, t.title); }},
      {"workspace", true, [&](const json& j) { return read_workspace(j, t.workspace); }},
      {"selected_agent", false,
       [&](const json& j) { return read_optional(j, t.selected_agent, read_agent_kind); }},
      {"created_at", true, [&](const json& j) { return read_timestamp(j, t.created_at); }},
      {"updated_at", true, [&](const json& j) { return read_timestamp(j, t.updated_at); }},
  };
  return read_fields(v, fields);
}

ReadStatus read_binding(const json& v, ThreadAgentBinding& b) {
  if (!v.is_object()) return invalid_type(v, "struct ThreadAgentBinding");
  b = ThreadAgentBinding{};
  // An instance saved without an id gets a new one on every read, until
  // the file is written again.
  b.id = AgentInstanceId::random();
  const auto u64 = [](const json& j, std::uint64_t& out) { return read_integer(j, out, "u64"); };
  const auto i32 = [](const json& j, std::int32_t& out) { return read_integer(j, out, "i32"); };
  const std::vector<FieldReader> fields{
      {"id", false, [&](const json& j) { return read_id(j, b.id); }},
      {"thread_id", true, [&](const json& j) { return read_id(j, b.thread_id); }},
      {"agent_key", true, [&](const json& j) { return read_string(j, b.agent_key); }},
      {"agent_kind", true, [&](const json& j) { return read_agent_kind(j, b.agent_kind); }},
      {"provider_ref", true, [&](const json& j) { return read_provider_ref(j, b.provider_ref); }},
      {"desired_process", true, [&](const json& j) { return read_desired(j, b.desired_process); }},
      {"last_turn", true, [&](const json& j) { return read_turn(j, b.last_turn); }},
      {"generation", true, [&](const json& j) { return u64(j, b.generation); }},
      {"started_once", true, [&](const json& j) { return read_bool(j, b.started_once); }},
      {"created_at", true, [&](const json& j) { return read_timestamp(j, b.created_at); }},
      {"updated_at", true, [&](const json& j) { return read_timestamp(j, b.updated_at); }},
      {"last_started_at", false,
       [&](const json& j) { return read_optional(j, b.last_started_at, read_timestamp); }},
      {"last_resumed_at", false,
       [&](const json& j) { return read_optional(j, b.last_resumed_at, read_timestamp); }},
      {"last_exit_code", false,
       [&](const json& j) { return read_optional(j, b.last_exit_code, i32); }},
      {"last_error", false,
       [&](const json& j) { return read_optional(j, b.last_error, read_string); }},
  };
  return read_fields(v, fields);
}

ReadStatus read_prefs(const json& v, AppPrefs& p) {
  if (!v.is_object()) return invalid_type(v, "struct AppPrefs");
  p = AppPrefs::defaults();
  const std::vector<FieldReader> fields{
      {"editor_cmd", false, [&](const json& j) { return read_string(j, p.editor_cmd); }},
      {"pi_bin", false, [&](const json& j) { return read_string(j, p.pi_bin); }},
      {"pi_extra_args", false, [&](const json& j) { return read_string_list(j, p.pi_extra_args); }},
      {"codex_bin", false, [&](const json& j) { return read_string(j, p.codex_bin); }},
      {"codex_extra_args", false,
       [&](const json& j) { return read_string_list(j, p.codex_extra_args); }},
      {"claude_bin", false, [&](const json& j) { return read_string(j, p.claude_bin); }},
      {"claude_extra_args", false,
       [&](const json& j) { return read_string_list(j, p.claude_extra_args); }},
      {"http_proxy", false, [&](const json& j) { return read_string(j, p.http_proxy); }},
      {"all_proxy", false, [&](const json& j) { return read_string(j, p.all_proxy); }},
      {"no_proxy", false, [&](const json& j) { return read_string(j, p.no_proxy); }},
      {"default_start_pi_on_create", false,
       [&](const json& j) { return read_bool(j, p.default_start_pi_on_create); }},
  };
  return read_fields(v, fields);
}

// Names that are the same path form one entry: the name that sorts first
// stays, the value of the one that sorts last wins.
ReadStatus read_worktree_agents(const json& v, WorktreeAgentMap& out) {
  if (!v.is_object()) return invalid_type(v, "a map");
  out = WorktreeAgentMap{};
  for (auto it = v.begin(); it != v.end(); ++it) {
    AgentKind agent;
    if (auto status = read_agent_kind(it.value(), agent); !status) return status;
    out.insert(std::filesystem::path(it.key()), std::move(agent));
  }
  return {};
}

// "parse error at line L, column C: syntax error while parsing value - …",
// the library's form, for the byte at `offset`.
std::string syntax_error_at(std::string_view text, std::size_t offset, std::string_view what) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column =
      1 + offset - (line_start == std::string_view::npos ? 0 : line_start + 1);
  return fmt::format("parse error at line {}, column {}: syntax error while parsing value - {}",
                     line, column, what);
}

}  // namespace

std::expected<StoreData, std::string> read_state_document(const json& document) {
  if (!document.is_object()) return invalid_type(document, "struct StoreData");
  StoreData d;
  const std::vector<FieldReader> fields{
      {"schema_version", false,
       [&](const json& j) { return read_integer(j, d.schema_version, "u32"); }},
      {"projects", false, [&](const json& j) { return read_list(j, d.projects, read_project); }},
      {"prefs", false, [&](const json& j) { return read_prefs(j, d.prefs); }},
      {"threads", false, [&](const json& j) { return read_list(j, d.threads, read_thread); }},
      {"agent_bindings", false,
       [&](const json& j) { return read_list(j, d.agent_bindings, read_binding); }},
      {"last_selected_thread_id", false,
       [&](const json& j) {
         const auto id = [](const json& k, ThreadId& out) { return read_id(k, out); };
         return read_optional(j, d.last_selected_thread_id, id);
       }},
      {"worktree_agents", false,
       [&](const json& j) { return read_worktree_agents(j, d.worktree_agents); }},
  };
  auto status = read_fields(document, fields);
  if (!status) return std::unexpected(status.error());
  return d;
}

std::expected<json, std::string> parse_state_document(std::string_view text) {
  // The library skips a byte-order mark and takes a NUL byte for the end
  // of the input; either would let a damaged file open and then be
  // rewritten without what followed.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(syntax_error_at(text, 0, "byte order mark before the value"));
  }
  json document;
  // The library reports syntax errors only as exceptions; they stop here.
  try {
    document = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    std::string message = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (!message.empty() && message.front() == '[') {
      if (const auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
    }
    // The library quotes the whole token it was reading, which can be a
    // string of any length; its end is where the fault is.
    constexpr std::string_view kLastRead = "; last read: '";
    if (const auto at = message.find(kLastRead);
        at != std::string::npos && message.ends_with('\'')) {
      const std::size_t token = at + kLastRead.size();
      const std::string shown = morv_core::excerpt_end(
          std::string_view(message).substr(token, message.size() - token - 1));
      message.replace(token, message.size() - token - 1, shown);
    }
    return std::unexpected(message);
  }
  // Inside a string a NUL fails the parse, so one that is left stands after
  // the value.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(
        syntax_error_at(text, nul, "unexpected NUL byte; expected end of input"));
  }
  return document;
}

std::uint64_t claimed_schema_version(const json& document) {
  if (!document.is_object()) return 0;
  const auto it = document.find("schema_version");
  if (it == document.end() || !it->is_number_unsigned()) return 0;
  return it->get<std::uint64_t>();
}

}  // namespace morv_store
