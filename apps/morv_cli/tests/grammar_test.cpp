// The command line's shape: what each argument list parses into, which
// text goes where with which exit status, and the generated help.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands.hpp"
#include "parser.hpp"

namespace morv_cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> argv_of(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/local/bin/morv-cli");
  return args;
}

std::string command_path(const RunCommand& run) {
  std::string words;
  for (std::size_t i = 1; i < run.path.size(); ++i)
    words += (i > 1 ? " " : "") + std::string(run.path[i]->name);
  return words;
}

struct RunCase {
  std::vector<std::string> args;
  std::string command;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> flags;
};

TEST(ParseCommandLine, AcceptedCommandLines) {
  const std::vector<RunCase> cases = {
      {{"project", "add", "."}, "project add", {{"path", "."}}, {}},
      {{"project", "add", "--quick-base", "origin/dev", "/r"},
       "project add",
       {{"path", "/r"}, {"quick_base", "origin/dev"}},
       {}},
      {{"project", "add", "/r", "--quick-base=origin/x"},
       "project add",
       {{"path", "/r"}, {"quick_base", "origin/x"}},
       {}},
      {{"project", "set-quick-base", "app", "main"},
       "project set-quick-base",
       {{"project", "app"}, {"base", "main"}},
       {}},
      {{"project", "set-quick-base", "", "main"},
       "project set-quick-base",
       {{"project", ""}, {"base", "main"}},
       {}},
      {{"wt", "new", "feat/a", "--pi", "--path-only", "--repo", "/r"},
       "wt new",
       {{"name", "feat/a"}, {"repo", "/r"}},
       {"pi", "path_only"}},
      {{"wt", "remove", "--force", "../wt/x"}, "wt remove", {{"path", "../wt/x"}}, {"force"}},
      {{"wt", "remove", "--", "-odd"}, "wt remove", {{"path", "-odd"}}, {}},
      // Path values are raw bytes; only text values must be UTF-8.
      {{"pi", "--cwd", "/tmp/\xff", "--dry-run"}, "pi", {{"cwd", "/tmp/\xff"}}, {"dry_run"}},
      {{"branches"}, "branches", {}, {}},
      {{"default-base", "--repo", "/r"}, "default-base", {{"repo", "/r"}}, {}},
  };
  for (const RunCase& c : cases) {
    ParseOutcome outcome = parse_command_line(cli_grammar(), argv_of(c.args));
    const auto* run = std::get_if<RunCommand>(&outcome);
    ASSERT_NE(run, nullptr) << c.command << ": " << std::get<ParseExit>(outcome).text;
    EXPECT_EQ(command_path(*run), c.command);
    for (const auto& [id, value] : c.values)
      EXPECT_EQ(run->args.value(id), value) << c.command << " " << id;
    for (const std::string& flag : c.flags)
      EXPECT_TRUE(run->args.flag(flag)) << c.command << " " << flag;
    EXPECT_FALSE(run->args.flag("force") && c.command != "wt remove");
  }
}

TEST(ParseCommandLine, AbsentOptionalValuesStayAbsent) {
  ParseOutcome outcome = parse_command_line(cli_grammar(), argv_of({"wt", "new", "x"}));
  const auto& run = std::get<RunCommand>(outcome);
  EXPECT_FALSE(run.args.value("repo").has_value());
  EXPECT_FALSE(run.args.value("base").has_value());
  EXPECT_FALSE(run.args.flag("pi"));
}

struct ExitCase {
  const char* why;
  std::vector<std::string> args;
  int status;
  bool to_stdout;
  std::string must_contain;
};

TEST(ParseCommandLine, HelpAndUsageErrors) {
  const std::vector<ExitCase> cases = {
      {"no arguments shows the top help on stderr", {}, 2, false, "Usage: morv-cli <COMMAND>"},
      {"group without subcommand", {"wt"}, 2, false, "Usage: morv-cli wt <COMMAND>"},
      {"project without subcommand", {"project"}, 2, false, "set-quick-base"},
      {"-h", {"-h"}, 0, true, "Morv headless CLI (gold samples)"},
      {"--help on a leaf",
       {"wt", "new", "--help"},
       0,
       true,
       "Usage: morv-cli wt new [OPTIONS] <NAME>"},
      {"help before a missing argument", {"wt", "new", "-h"}, 0, true, "--path-only"},
      {"help subcommand path",
       {"help", "wt", "new"},
       0,
       true,
       "Usage: morv-cli wt new [OPTIONS] <NAME>"},
      {"help subcommand of a group",
       {"wt", "help", "remove"},
       0,
       true,
       "Usage: morv-cli wt remove"},
      {"help alone", {"help"}, 0, true, "Usage: morv-cli <COMMAND>"},
      {"help of an unknown name", {"help", "nope"}, 2, false, "unrecognized subcommand 'nope'"},
      {"missing positional",
       {"wt", "new"},
       2,
       false,
       "the following required arguments were not provided:\n  <NAME>"},
      {"missing two positionals", {"project", "set-quick-base"}, 2, false, "  <PROJECT>\n  <BASE>"},
      {"no version flag", {"--version"}, 2, false, "unexpected argument '--version' found"},
      {"no version on a leaf", {"wt", "list", "-V"}, 2, false, "unexpected argument '-V' found"},
      {"option twice",
       {"wt", "list", "--repo", "a", "--repo", "b"},
       2,
       false,
       "the argument '--repo <REPO>' cannot be used multiple times"},
      {"flag twice",
       {"wt", "remove", "p", "--force", "--force"},
       2,
       false,
       "the argument '--force' cannot be used multiple times"},
      {"unknown subcommand", {"wt", "lis"}, 2, false, "unrecognized subcommand 'lis'"},
      {"no abbreviations", {"proj", "list"}, 2, false, "unrecognized subcommand 'proj'"},
      {"extra argument", {"project", "list", "x"}, 2, false, "unexpected argument 'x' found"},
      {"missing option value",
       {"wt", "list", "--repo"},
       2,
       false,
       "a value is required for '--repo <REPO>' but none was supplied"},
      {"option value looks like an option",
       {"wt", "new", "x", "--base", "--pi"},
       2,
       false,
       "a value is required for '--base <BASE>'"},
      {"flag with a value",
       {"pi", "--dry-run=yes"},
       2,
       false,
       "unexpected value 'yes' for '--dry-run'"},
      {"text value not UTF-8", {"wt", "new", "bad\xff"}, 2, false, "invalid UTF-8 was detected"},
      {"text option not UTF-8",
       {"project", "add", ".", "--quick-base", "\xc3"},
       2,
       false,
       "invalid UTF-8 was detected"},
  };
  for (const ExitCase& c : cases) {
    ParseOutcome outcome = parse_command_line(cli_grammar(), argv_of(c.args));
    const auto* exit = std::get_if<ParseExit>(&outcome);
    ASSERT_NE(exit, nullptr) << c.why;
    EXPECT_EQ(exit->status, c.status) << c.why;
    EXPECT_EQ(exit->to_stdout, c.to_stdout) << c.why;
    EXPECT_THAT(exit->text, HasSubstr(c.must_contain)) << c.why;
    if (exit->text.starts_with("error: ")) {
      EXPECT_THAT(exit->text, HasSubstr("\n\nUsage: morv-cli")) << c.why << ": a usage line";
      EXPECT_THAT(exit->text, HasSubstr("\n\nFor more information, try '--help'.\n")) << c.why;
    } else {
      EXPECT_THAT(exit->text, HasSubstr("Usage: morv-cli")) << c.why << ": a help text";
    }
  }
}

TEST(ParseCommandLine, UsageLineUsesTheInvokedFileName) {
  ParseOutcome outcome = parse_command_line(cli_grammar(), {"./build/bin/mc", "wt", "new"});
  EXPECT_THAT(std::get<ParseExit>(outcome).text, HasSubstr("Usage: mc wt new [OPTIONS] <NAME>"));
}

TEST(HelpText, TopLevelListsCommandsWithAboutTexts) {
  ParseOutcome outcome = parse_command_line(cli_grammar(), argv_of({"--help"}));
  EXPECT_EQ(
      std::get<ParseExit>(outcome).text,
      "Morv headless CLI (gold samples)\n"
      "\n"
      "Usage: morv-cli <COMMAND>\n"
      "\n"
      "Commands:\n"
      "  project       Register a Git repository or regular project directory in the local store\n"
      "  wt            Worktree operations against a main repo path\n"
      "  branches      List branches\n"
      "  default-base  Resolve default / origin HEAD base\n"
      "  pi            Start Pi in a directory (inherits session defaults)\n"
      "  help          Print this message or the help of the given subcommand(s)\n"
      "\n"
      "Options:\n"
      "  -h, --help  Print help\n");
}

TEST(HelpText, LeafShowsArgumentsOptionsAndFlagsInDeclarationOrder) {
  ParseOutcome outcome = parse_command_line(cli_grammar(), argv_of({"help", "wt", "new"}));
  EXPECT_EQ(std::get<ParseExit>(outcome).text,
            "Create worktree: new branch from base (quick base or --base)\n"
            "\n"
            "Usage: morv-cli wt new [OPTIONS] <NAME>\n"
            "\n"
            "Arguments:\n"
            "  <NAME>\n"
            "\n"
            "Options:\n"
            "      --repo <REPO>\n"
            "      --base <BASE>  Base ref (default: store quick_base or origin/HEAD)\n"
            "      --path-only    Print path only, do not run git (debug)\n"
            "      --pi           After create, run pi in the new worktree\n"
            "  -h, --help         Print help\n");
}

TEST(HelpText, CommandWithoutOptionsHasNoOptionsPlaceholder) {
  ParseOutcome outcome = parse_command_line(cli_grammar(), argv_of({"project", "list", "-h"}));
  const std::string& text = std::get<ParseExit>(outcome).text;
  EXPECT_THAT(text, HasSubstr("Usage: morv-cli project list\n"));
  EXPECT_THAT(text, Not(HasSubstr("Arguments:")));
}

}  // namespace
}  // namespace morv_cli
