// The external-terminal launch: shell quoting proven through /bin/sh, the
// command line and AppleScript text, a stand-in `osascript` on PATH that
// runs the command line, and the detached fallback.
#include "external_terminal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "morv_core/log.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_testing/scoped_env.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime {
namespace {

using testing::eventually;
using testing::read_file;
using testing::TempDir;
using testing::write_executable;

// Runs `sh -c "printf %s <quoted>"` and returns what the shell printed.
std::string shell_echo(const std::string& quoted, const TempDir& dir) {
  auto out = dir / "echo.out";
  std::string command = "printf %s " + quoted + " > '" + out.string() + "'";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return read_file(out);
}

TEST(ShQuote, QuotesEveryTextAndSurvivesTheShell) {
  struct Case {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"it's", R"('it'\''s')"},
      {"", "''"},
      {"plain", "'plain'"},  // quoted even without special characters
      {"a b $HOME \"x\"", "'a b $HOME \"x\"'"},
      {"back\\slash `cmd` $(cmd) ;&|*?", "'back\\slash `cmd` $(cmd) ;&|*?'"},
      {"''", R"(''\'''\''')"},
      {"line\nbreak\ttab é", "'line\nbreak\ttab é'"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sh_quote(c.text), c.quoted);
    EXPECT_EQ(shell_echo(sh_quote(c.text), dir), c.text);
  }
}

morv_agent::LaunchSpec launch_with(std::string program, std::vector<std::string> args,
                                   std::filesystem::path cwd,
                                   std::vector<std::pair<std::string, std::string>> env) {
  morv_agent::LaunchSpec launch;
  launch.program = std::move(program);
  launch.args = std::move(args);
  launch.cwd = std::move(cwd);
  for (auto& [name, value] : env) launch.env[name] = value;
  return launch;
}

TEST(TerminalCommandLine, CdExportsAndExecInOrder) {
  auto launch = launch_with("pi", {}, "/tmp/a b", {{"MORV_WORKTREE", "/w/it's"}});
  EXPECT_EQ(terminal_command_line(launch, "/tmp/a b"),
            R"(cd '/tmp/a b' && export MORV_WORKTREE='/w/it'\''s' && exec 'pi')");

  auto with_args =
      launch_with("/bin/agent", {"--flag", "two words"}, "/w", {{"A", "1"}, {"B", "2"}});
  auto line = terminal_command_line(with_args, "/w");
  EXPECT_THAT(line, ::testing::StartsWith("cd '/w' && export "));
  EXPECT_THAT(line, ::testing::AnyOf(::testing::HasSubstr("export A='1'; export B='2' && "),
                                     ::testing::HasSubstr("export B='2'; export A='1' && ")));
  EXPECT_THAT(line, ::testing::EndsWith(" && exec '/bin/agent' '--flag' 'two words'"));
}

TEST(TerminalAppleScript, EscapesBackslashesAndDoubleQuotesOnly) {
  EXPECT_EQ(terminal_apple_script(R"(cd '/a' && exec 'say "hi" \n')"),
            R"(tell application "Terminal" to do script "cd '/a' && exec 'say \"hi\" \\n'")");
  EXPECT_EQ(terminal_apple_script(""), R"(tell application "Terminal" to do script "")");
}

// The real process runner, except that `osascript` is the test's stand-in
// (which may be missing) instead of a PATH search.
class StandInRunner final : public morv_core::ProcessRunner {
 public:
  explicit StandInRunner(std::filesystem::path osascript) : osascript_(std::move(osascript)) {}

  [[nodiscard]] std::expected<morv_core::ProcessExit, morv_core::StartFailure> run(
      const morv_core::ProcessRequest& launch, morv_core::OutputSink& out) const override {
    return morv_core::real_process_runner().run(redirected(launch), out);
  }
  [[nodiscard]] std::expected<std::unique_ptr<morv_core::StartedProcess>, morv_core::StartFailure>
  start(const morv_core::ProcessRequest& launch) const override {
    return morv_core::real_process_runner().start(redirected(launch));
  }

 private:
  morv_core::ProcessRequest redirected(morv_core::ProcessRequest launch) const {
    if (launch.program == "osascript") launch.program = osascript_.string();
    return launch;
  }

  std::filesystem::path osascript_;
};

// A stand-in `osascript` (or none), and an agent script that reports its
// working directory, arguments, environment and standard input into
// `report`.
class ExternalTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(workdir_);
    write_executable(agent_,
                     "#!/bin/sh\n"
                     "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;"
                     " printf 'V=[%s]\\n' \"$MORV_TEST_VALUE\"; readlink /proc/self/fd/0; } > '" +
                         report_.string() +
                         ".tmp'\n"
                         "mv '" +
                         report_.string() + ".tmp' '" + report_.string() + "'\n");
  }

  // The stand-in records its arguments NUL-separated, decodes the
  // AppleScript literal and runs the command line through /bin/sh.
  void install_osascript(int exit_status) {
    write_executable(
        bin_ / "osascript",
        "#!/usr/bin/perl\n"
        "open(my $f, '>', '" +
            args_.string() +
            "') or die; print $f join(\"\\0\", @ARGV);"
            " close($f);\n"
            "exit " +
            std::to_string(exit_status) + " if " + std::to_string(exit_status) +
            ";\n"
            "my ($cmd) = $ARGV[1] =~ /^tell application \"Terminal\" to do script \"(.*)\"$/s"
            " or exit 3;\n"
            "$cmd =~ s/\\\\(.)/$1/gs;\n"
            "system('/bin/sh', '-c', $cmd); exit 0;\n");
  }

  morv_agent::LaunchSpec agent_launch() {
    return launch_with(agent_.string(), {"it's", "two words", "$HOME", "back\\slash", "dq\"", ""},
                       workdir_, {{"MORV_TEST_VALUE", "va'l\"ue \\ $x `y`"}});
  }

  // What the agent reports before the line naming its standard input.
  std::string expected_report() {
    return workdir_.string() +
           "\n[it's]\n[two words]\n[$HOME]\n[back\\slash]\n[dq\"]\n[]\nV=[va'l\"ue \\ $x `y`]\n";
  }

  TempDir dir_;
  std::filesystem::path bin_ = dir_ / "bin";
  std::filesystem::path workdir_ = dir_ / "work dir 'q' \"dq\" $x";
  std::filesystem::path agent_ = dir_ / "agent it's.sh";
  std::filesystem::path report_ = dir_ / "report";
  std::filesystem::path args_ = dir_ / "osascript-args";
  StandInRunner runner_{bin_ / "osascript"};
};

TEST_F(ExternalTerminal, OsascriptGetsOneScriptThatTheShellRunsUnchanged) {
  install_osascript(0);
  morv_core::log::LogCapture logs;
  auto launch = agent_launch();
  ASSERT_TRUE(launch_external_terminal(runner_, launch, workdir_));

  std::string script = terminal_apple_script(terminal_command_line(launch, workdir_));
  EXPECT_EQ(read_file(args_), std::string("-e") + '\0' + script);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(report_); }));
  EXPECT_THAT(read_file(report_), ::testing::StartsWith(expected_report()));
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(ExternalTerminal, FailingOrMissingOsascriptFallsBackToDetachedStart) {
  struct Case {
    const char* name;
    bool install;
    const char* warning;
    const char* field;
  } cases[] = {
      {"exits 1", true, "osascript non-zero; falling back to detached spawn", "st"},
      {"missing", false, "failed to launch Terminal.app", "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bin_ / "osascript");
    std::filesystem::remove(report_);
    if (c.install) install_osascript(1);
    morv_core::log::LogCapture logs;
    ASSERT_TRUE(launch_external_terminal(runner_, agent_launch(), workdir_));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(report_); }));
    EXPECT_EQ(read_file(report_), expected_report() + "/dev/null\n");
    auto records = logs.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, morv_core::log::Level::Warn);
    EXPECT_EQ(records[0].target, "morv_runtime::app");
    EXPECT_EQ(records[0].message, c.warning);
    ASSERT_EQ(records[0].fields.size(), 1u);
    EXPECT_EQ(records[0].fields[0].first, c.field);
  }
}

TEST_F(ExternalTerminal, DetachedStartOfMissingProgramFailsNamingIt) {
  auto launch = agent_launch();
  launch.program = "morv-no-such-agent";
  auto result = spawn_detached_pi(runner_, launch);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "spawn morv-no-such-agent");
  EXPECT_EQ(result.error().chain().size(), 2u);  // carries the system error as its cause
}

}  // namespace
}  // namespace morv_runtime
