// The base launch description: environment first, then program and
// arguments by kind.
#include "morv_agent/launch_agent.hpp"

#include <variant>

#include "morv_core/utf8.hpp"

namespace morv_agent {

namespace {

using morv_core::AgentKind;

struct ProgramAndArgs {
  std::string program;
  std::vector<std::string> args;
};

ProgramAndArgs program_for(const morv_core::AppPrefs& prefs, const AgentKind& kind) {
  return std::visit(
      [&](const auto& k) -> ProgramAndArgs {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, AgentKind::Pi>) {
          return {prefs.pi_bin, prefs.pi_extra_args};
        } else if constexpr (std::is_same_v<K, AgentKind::Codex>) {
          return {prefs.codex_bin, prefs.codex_extra_args};
        } else if constexpr (std::is_same_v<K, AgentKind::Claude>) {
          return {prefs.claude_bin, prefs.claude_extra_args};
        } else {
          return {k.command, k.args};
        }
      },
      kind.value);
}

}  // namespace

void insert_proxy_pair(EnvMap& env, std::string_view upper_name, std::string_view lower_name,
                       std::string_view value) {
  const std::string_view trimmed = morv_core::trim_white_space(value);
  if (trimmed.empty()) return;
  env.insert_or_assign(std::string(upper_name), std::string(trimmed));
  env.insert_or_assign(std::string(lower_name), std::string(trimmed));
}

LaunchSpec launch_agent(const morv_core::AppPrefs& prefs, AgentKind kind,
                        const LaunchContext& context) {
  EnvMap env;
  env.insert_or_assign("MORV_WORKTREE", path_text(context.worktree));
  env.insert_or_assign("MORV_MAIN_REPO", path_text(context.main_repo));
  if (context.branch) env.insert_or_assign("MORV_BRANCH", *context.branch);
  if (context.quick_base) env.insert_or_assign("MORV_QUICK_BASE", *context.quick_base);
  env.insert_or_assign("PWD", path_text(context.worktree));
  // There is no separate HTTPS preference: the HTTP proxy serves both.
  insert_proxy_pair(env, "HTTP_PROXY", "http_proxy", prefs.http_proxy);
  insert_proxy_pair(env, "HTTPS_PROXY", "https_proxy", prefs.http_proxy);
  insert_proxy_pair(env, "ALL_PROXY", "all_proxy", prefs.all_proxy);
  insert_proxy_pair(env, "NO_PROXY", "no_proxy", prefs.no_proxy);

  ProgramAndArgs run = program_for(prefs, kind);
  return LaunchSpec{std::move(run.program), std::move(run.args), context.worktree, std::move(kind),
                    std::move(env)};
}

}  // namespace morv_agent
