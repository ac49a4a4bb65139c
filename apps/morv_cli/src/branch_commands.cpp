// `branches` and `default-base`: git only, the state file is never opened.
#include "cli_errors.hpp"
#include "commands.hpp"
#include "morv_git/branch.hpp"
#include "repo.hpp"

namespace morv_cli {

namespace {

std::optional<std::filesystem::path> repo_arg(const ParsedArgs& args) {
  if (auto repo = args.value("repo")) return std::filesystem::path(*repo);
  return std::nullopt;
}

morv_core::Result<void> branches(const ParsedArgs& args, const Console& console) {
  auto repo = resolve_repo(repo_arg(args));
  if (!repo) return std::unexpected(repo.error());
  auto names = morv_git::branch::list_branches(*repo);
  if (!names) return std::unexpected(from_git(names.error()));
  for (const std::string& name : *names) console.line(name);
  return {};
}

morv_core::Result<void> default_base(const ParsedArgs& args, const Console& console) {
  auto repo = resolve_repo(repo_arg(args));
  if (!repo) return std::unexpected(repo.error());
  console.line(morv_git::branch::resolve_default_base(*repo).value_or("(none)"));
  return {};
}

}  // namespace

std::vector<CommandEntry> branch_commands() {
  return {
      leaf("branches", "List branches",
           {option("repo", ValueKind::Path, "Repo path (default: cwd)")}, &branches),
      leaf("default-base", "Resolve default / origin HEAD base", {option("repo", ValueKind::Path)},
           &default_base),
  };
}

}  // namespace morv_cli
