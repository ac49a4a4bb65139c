// `pi`: start Pi in a directory, by default the current one.
#include "commands.hpp"
#include "morv_git/branch.hpp"
#include "morv_git/worktree.hpp"
#include "repo.hpp"
#include "run_pi.hpp"

namespace morv_cli {

namespace {

std::filesystem::path main_repository(const std::filesystem::path& dir) {
  if (auto main = morv_git::worktree::main_worktree_path(dir)) return *main;
  if (auto root = morv_git::worktree::repo_root(dir)) return *root;
  return dir;
}

morv_core::Result<void> pi(const ParsedArgs& args, const Console& console) {
  auto cwd = current_directory();
  if (!cwd) return std::unexpected(cwd.error());
  // As typed: a relative --cwd stays relative in the agent's environment.
  const std::filesystem::path dir =
      args.value("cwd") ? std::filesystem::path(*args.value("cwd")) : *cwd;
  return run_pi(console, dir, main_repository(dir), morv_git::branch::current_branch(dir),
                std::nullopt, args.flag("dry_run"));
}

}  // namespace

CommandEntry pi_command() {
  return leaf("pi", "Start Pi in a directory (inherits session defaults)",
              {option("cwd", ValueKind::Path, "Working directory (default: cwd)"),
               flag("dry_run", "Also print launch env")},
              &pi);
}

}  // namespace morv_cli
