// Search roots and texts of the agents' conversation stores.
#include "saved_session.hpp"

#include <string_view>

namespace morv_runtime {
namespace {

std::optional<std::filesystem::path> pi_session_dir(const morv_core::AppPrefs& prefs,
                                                    const morv_core::EnvLookup& env) {
  constexpr std::string_view kFlag = "--session-dir";
  const auto& args = prefs.pi_extra_args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == kFlag) {
      if (i + 1 < args.size()) return std::filesystem::path(args[i + 1]);
      continue;
    }
    if (arg.starts_with(kFlag) && arg.size() > kFlag.size() && arg[kFlag.size()] == '=') {
      return std::filesystem::path(std::string(arg.substr(kFlag.size() + 1)));
    }
  }
  if (auto dir = env("PI_CODING_AGENT_SESSION_DIR")) return std::filesystem::path(*dir);
  if (auto home = home_dir(env)) return *home / ".pi/agent/sessions";
  return std::nullopt;
}

std::optional<std::filesystem::path> root_from(const morv_core::EnvLookup& env,
                                               std::string_view variable,
                                               std::string_view below_variable,
                                               std::string_view below_home) {
  if (auto dir = env(variable)) return std::filesystem::path(*dir) / below_variable;
  if (auto home = home_dir(env)) return *home / below_home;
  return std::nullopt;
}

}  // namespace

std::optional<SessionSearch> session_search_for(const morv_core::ProviderSessionRef& reference,
                                                const morv_core::AppPrefs& prefs,
                                                const morv_core::EnvLookup& env) {
  using Ref = morv_core::ProviderSessionRef;
  std::optional<std::filesystem::path> root;
  std::string text;
  if (const auto* pi = reference.get_if<Ref::Pi>()) {
    root = pi_session_dir(prefs, env);
    text = pi->session_id.to_string();
  } else if (const auto* codex = reference.get_if<Ref::Codex>()) {
    root = root_from(env, "CODEX_HOME", "sessions", ".codex/sessions");
    text = codex->thread_id;
  } else if (const auto* claude = reference.get_if<Ref::Claude>()) {
    root = root_from(env, "CLAUDE_CONFIG_DIR", "projects", ".claude/projects");
    text = claude->session_id.to_string();
  }
  if (!root) return std::nullopt;
  return SessionSearch{std::move(*root), std::move(text)};
}

bool provider_session_exists(const morv_core::ProviderSessionRef& reference,
                             const morv_core::AppPrefs& prefs, const morv_core::EnvLookup& env) {
  auto search = session_search_for(reference, prefs, env);
  return search && tree_contains_session_id(search->root, search->text);
}

}  // namespace morv_runtime
