// Writing `StoreData` as the state file's text. Members are written in the
// records' declaration order, optional ones as null.
#include "morv_core/utf8.hpp"
#include "pretty_writer.hpp"
#include "state_format.hpp"

namespace morv_store {
namespace {

using namespace morv_core;

constexpr std::string_view kInvalidPath = "path contains invalid UTF-8 characters";

class StateWriter {
 public:
  // False when a path is not valid UTF-8; the text is then unusable.
  bool ok() const { return ok_; }
  std::string take() { return w_.take(); }

  void data(const StoreData& d) {
    w_.begin_object();
    w_.key("schema_version");
    w_.unsigned_number(d.schema_version);
    w_.key("projects");
    list(d.projects, [&](const Project& p) { project(p); });
    w_.key("prefs");
    prefs(d.prefs);
    w_.key("threads");
    list(d.threads, [&](const AgentThread& t) { thread(t); });
    w_.key("agent_bindings");
    list(d.agent_bindings, [&](const ThreadAgentBinding& b) { binding(b); });
    w_.key("last_selected_thread_id");
    optional(d.last_selected_thread_id, [&](const ThreadId& id) { w_.string(id.to_string()); });
    w_.key("worktree_agents");
    w_.begin_object();
    for (const auto& [path, agent] : d.worktree_agents) {
      if (!is_valid_utf8(path.native())) ok_ = false;
      w_.key(path.native());
      agent_kind(agent);
    }
    w_.end_object();
    w_.end_object();
  }

 private:
  template <class T, class F>
  void list(const std::vector<T>& items, F write) {
    w_.begin_array();
    for (const T& item : items) write(item);
    w_.end_array();
  }

  template <class T, class F>
  void optional(const std::optional<T>& value, F write) {
    if (value) {
      write(*value);
    } else {
      w_.null();
    }
  }

  // Free text is written even when its bytes are not valid UTF-8, with
  // U+FFFD in their place, so that one odd title cannot block every save.
  void text(std::string_view s) {
    if (is_valid_utf8(s)) {
      w_.string(s);
    } else {
      w_.string(utf8_lossy(s));
    }
  }

  void path(const std::filesystem::path& p) {
    if (!is_valid_utf8(p.native())) ok_ = false;
    w_.string(p.native());
  }

  void texts(const std::vector<std::string>& items) {
    list(items, [&](const std::string& s) { text(s); });
  }

  void timestamp(Timestamp t) { w_.string(format_rfc3339(t)); }

  void project(const Project& p) {
    w_.begin_object();
    w_.key("id");
    w_.string(p.id.to_string());
    w_.key("name");
    text(p.name);
    w_.key("main_path");
    path(p.main_path);
    w_.key("kind");
    w_.string(p.kind == ProjectKind::Git ? "Git" : "Directory");
    w_.key("worktree_dir_template");
    text(p.worktree_dir_template);
    w_.key("quick_base");
    optional(p.quick_base, [&](const std::string& s) { text(s); });
    w_.key("preferred_editor");
    optional(p.preferred_editor, [&](const std::string& s) { text(s); });
    w_.key("created_at");
    timestamp(p.created_at);
    w_.end_object();
  }

  void prefs(const AppPrefs& p) {
    w_.begin_object();
    w_.key("editor_cmd");
    text(p.editor_cmd);
    w_.key("pi_bin");
    text(p.pi_bin);
    w_.key("pi_extra_args");
    texts(p.pi_extra_args);
    w_.key("codex_bin");
    text(p.codex_bin);
    w_.key("codex_extra_args");
    texts(p.codex_extra_args);
    w_.key("claude_bin");
    text(p.claude_bin);
    w_.key("claude_extra_args");
    texts(p.claude_extra_args);
    w_.key("http_proxy");
    text(p.http_proxy);
    w_.key("all_proxy");
    text(p.all_proxy);
    w_.key("no_proxy");
    text(p.no_proxy);
    w_.key("default_start_pi_on_create");
    w_.boolean(p.default_start_pi_on_create);
    w_.end_object();
  }

  void agent_kind(const AgentKind& k) {
    if (k.is<AgentKind::Pi>()) return w_.string("Pi");
    if (k.is<AgentKind::Codex>()) return w_.string("Codex");
    if (k.is<AgentKind::Claude>()) return w_.string("Claude");
    const AgentKind::Custom& c = *k.custom();
    w_.begin_object();
    w_.key("Custom");
    w_.begin_object();
    w_.key("command");
    text(c.command);
    w_.key("args");
    texts(c.args);
    w_.end_object();
    w_.end_object();
  }

  void thread(const AgentThread& t) {
    w_.begin_object();
    w_.key("id");
    w_.string(t.id.to_string());
    w_.key("project_id");
    w_.string(t.project_id.to_string());
    w_.key("title");
    text(t.title);
    w_.key("workspace");
    w_.begin_object();
    w_.key("kind");
    w_.string(t.workspace.is_git_worktree() ? "git_worktree" : "directory");
    w_.key("path");
    path(t.workspace.path);
    w_.end_object();
    w_.key("selected_agent");
    optional(t.selected_agent, [&](const AgentKind& k) { agent_kind(k); });
    w_.key("created_at");
    timestamp(t.created_at);
    w_.key("updated_at");
    timestamp(t.updated_at);
    w_.end_object();
  }

  void provider_ref(const ProviderSessionRef& r) {
    w_.begin_object();
    w_.key("provider");
    if (r.is<ProviderSessionRef::PendingIdentity>()) {
      w_.string("pending_identity");
    } else if (const auto* pi = r.get_if<ProviderSessionRef::Pi>()) {
      w_.string("pi");
      w_.key("session_id");
      w_.string(pi->session_id.to_string());
    } else if (const auto* codex = r.get_if<ProviderSessionRef::Codex>()) {
      w_.string("codex");
      w_.key("thread_id");
      text(codex->thread_id);
    } else if (const auto* claude = r.get_if<ProviderSessionRef::Claude>()) {
      w_.string("claude");
      w_.key("session_id");
      w_.string(claude->session_id.to_string());
    } else {
      w_.string("unsupported");
    }
    w_.end_object();
  }

  void binding(const ThreadAgentBinding& b) {
    static constexpr std::string_view kTurns[] = {"idle", "working", "finished", "failed",
                                                  "interrupted"};
    w_.begin_object();
    w_.key("id");
    w_.string(b.id.to_string());
    w_.key("thread_id");
    w_.string(b.thread_id.to_string());
    w_.key("agent_key");
    text(b.agent_key);
    w_.key("agent_kind");
    agent_kind(b.agent_kind);
    w_.key("provider_ref");
    provider_ref(b.provider_ref);
    w_.key("desired_process");
    w_.string(b.desired_process == DesiredProcessState::Open ? "open" : "closed");
    w_.key("last_turn");
    w_.string(kTurns[static_cast<std::size_t>(b.last_turn)]);
    w_.key("generation");
    w_.unsigned_number(b.generation);
    w_.key("started_once");
    w_.boolean(b.started_once);
    w_.key("created_at");
    timestamp(b.created_at);
    w_.key("updated_at");
    timestamp(b.updated_at);
    w_.key("last_started_at");
    optional(b.last_started_at, [&](Timestamp t) { timestamp(t); });
    w_.key("last_resumed_at");
    optional(b.last_resumed_at, [&](Timestamp t) { timestamp(t); });
    w_.key("last_exit_code");
    optional(b.last_exit_code, [&](std::int32_t code) { w_.signed_number(code); });
    w_.key("last_error");
    optional(b.last_error, [&](const std::string& s) { text(s); });
    w_.end_object();
  }

  PrettyWriter w_;
  bool ok_ = true;
};

}  // namespace

std::expected<std::string, std::string> write_state_text(const StoreData& data) {
  StateWriter writer;
  writer.data(data);
  if (!writer.ok()) return std::unexpected(std::string(kInvalidPath));
  return writer.take();
}

}  // namespace morv_store
