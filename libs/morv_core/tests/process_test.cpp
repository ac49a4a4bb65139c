#include "morv_core/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "morv_testing/fake_process_runner.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_core {
namespace {

namespace fs = std::filesystem;

ProcessRequest sh(std::string script) {
  ProcessRequest request;
  request.program = "sh";
  request.args = {"-c", std::move(script), "sh"};
  return request;
}

TEST(ProcessRun, WhatTheChildGetsAndGives) {
  morv_testing::TempDir dir;
  morv_testing::ScopedEnv env("MORV_PROCESS_KEPT", "inherited");
  env.set("MORV_PROCESS_REPLACED", "old");
  struct Case {
    const char* name;
    ProcessRequest request;
    std::string out;
    std::string err;
  };
  ProcessRequest args = sh("for a in \"$@\"; do printf '[%s]' \"$a\"; done");
  args.args.insert(args.args.end(), {"a b", "$HOME", "", "*"});
  ProcessRequest overlay =
      sh("printf '%s %s %s' \"$MORV_PROCESS_KEPT\" \"$MORV_PROCESS_REPLACED\" "
         "\"$MORV_PROCESS_NEW\"");
  overlay.env = {{"MORV_PROCESS_REPLACED", "first"},
                 {"MORV_PROCESS_NEW", "new"},
                 {"MORV_PROCESS_REPLACED", "last"}};
  ProcessRequest cwd = sh("pwd");
  cwd.cwd = dir.path();
  ProcessRequest null_input = sh("cat; echo done");
  ProcessRequest piped = sh("cat");
  piped.stdin_from = Input::Pipe;
  piped.input = "line one\nline two";
  ProcessRequest streams = sh("echo to-out; echo to-err >&2");
  ProcessRequest quiet = sh("echo to-out; echo to-err >&2");
  quiet.stdout_to = Output::Null;
  quiet.stderr_to = Output::Null;
  const Case cases[] = {
      {"arguments reach the program verbatim, no shell between", args, "[a b][$HOME][][*]", ""},
      {"overlay replaces and adds, the later entry wins", overlay, "inherited last new", ""},
      {"working directory", cwd, dir.path().string() + "\n", ""},
      {"standard input from the null device", null_input, "done\n", ""},
      {"standard input from a pipe", piped, "line one\nline two", ""},
      {"both streams captured apart", streams, "to-out\n", "to-err\n"},
      {"both streams to the null device", quiet, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run_captured(real_process_runner(), c.request);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->status.success()) << result->status.describe();
    EXPECT_EQ(result->stdout_bytes, c.out);
    EXPECT_EQ(result->stderr_bytes, c.err);
  }
}

// A child echoing a large input while also writing a large error stream
// stalls unless input, output and error are all served together.
TEST(ProcessRun, FeedsAndDrainsTogether) {
  ProcessRequest request =
      sh("head -c 3000000 /dev/zero | tr '\\0' e >&2; cat; "
         "head -c 3000000 /dev/zero | tr '\\0' e >&2");
  request.stdin_from = Input::Pipe;
  request.input.assign(4000000, 'i');
  auto result = run_captured(real_process_runner(), request);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_bytes, request.input);
  EXPECT_EQ(result->stderr_bytes.size(), 6000000u);
}

TEST(ProcessRun, AChildThatIgnoresItsInputStillFinishes) {
  ProcessRequest request = sh("exit 0");
  request.stdin_from = Input::Pipe;
  request.input.assign(4000000, 'i');
  auto result = run_captured(real_process_runner(), request);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->status.success());
}

TEST(ProcessRun, EndingsAreReportedNotFailures) {
  struct Case {
    const char* script;
    std::string text;
  };
  const Case cases[] = {
      {"exit 3", "exit status: 3"},
      {"kill -9 $$", "signal: 9 (SIGKILL)"},
  };
  for (const Case& c : cases) {
    auto result = run_captured(real_process_runner(), sh(c.script));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status.describe(), c.text);
  }
}

TEST(ProcessRun, StartFailuresNameTheStep) {
  morv_testing::TempDir dir;
  const fs::path plain = dir.path() / "not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  ::chmod(plain.c_str(), 0644);
  using Stage = StartFailure::Stage;
  struct Case {
    const char* name;
    ProcessRequest request;
    StartFailure failure;
  };
  ProcessRequest missing;
  missing.program = "morv-no-such-program";
  ProcessRequest denied;
  denied.program = "not-executable";
  denied.env = {{"PATH", dir.path().string()}};
  ProcessRequest no_dir = sh("true");
  no_dir.cwd = dir.path() / "deleted";
  ProcessRequest not_a_file;
  not_a_file.program = dir.path().string();
  const Case cases[] = {
      {"nowhere on PATH",
       missing,
       {Stage::FindProgram, std::make_error_code(std::errc::no_such_file_or_directory)}},
      {"only an unexecutable file on PATH",
       denied,
       {Stage::FindProgram, std::make_error_code(std::errc::permission_denied)}},
      {"a missing directory is not a missing program",
       no_dir,
       {Stage::EnterDirectory, std::make_error_code(std::errc::no_such_file_or_directory)}},
      {"exec of a directory",
       not_a_file,
       {Stage::FindProgram, std::make_error_code(std::errc::permission_denied)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiscardSink out;
    auto result = real_process_runner().run(c.request, out);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.failure);
    auto started = real_process_runner().start([&] {
      ProcessRequest s = c.request;
      s.stdout_to = s.stderr_to = Output::Null;
      return s;
    }());
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.failure);
  }
}

TEST(ProcessStart, WaitsForTheStartedChild) {
  ProcessRequest request = sh("exit 4");
  request.stdout_to = request.stderr_to = Output::Inherit;
  auto started = real_process_runner().start(request);
  ASSERT_TRUE(started);
  EXPECT_GT((*started)->pid(), 0);
  auto status = (*started)->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code(), 4);
}

TEST(ProcessStart, RefusesStreamsNobodyWouldServe) {
  for (int k = 0; k < 3; ++k) {
    ProcessRequest request = sh("true");
    request.stdout_to = request.stderr_to = Output::Null;
    if (k == 0) request.stdin_from = Input::Pipe;
    if (k == 1) request.stdout_to = Output::Capture;
    if (k == 2) request.stderr_to = Output::Capture;
    auto started = real_process_runner().start(request);
    ASSERT_FALSE(started) << k;
    EXPECT_EQ(started.error().error, std::make_error_code(std::errc::invalid_argument)) << k;
  }
}

// With its own standard input or error closed, this process's next
// descriptors are 0 and 2; the child must still get the streams it asked for.
TEST(ProcessRun, WorksWithAStandardDescriptorClosed) {
  const int saved_in = ::dup(0);
  const int saved_err = ::dup(2);
  ASSERT_GE(saved_in, 0);
  ASSERT_GE(saved_err, 0);
  ::close(0);
  ::close(2);
  auto result = run_captured(real_process_runner(), sh("cat; echo out; echo err >&2"));
  ::dup2(saved_in, 0);
  ::dup2(saved_err, 2);
  ::close(saved_in);
  ::close(saved_err);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_bytes, "out\n");
  EXPECT_EQ(result->stderr_bytes, "err\n");
  EXPECT_TRUE(result->status.success());
}

// Whatever this process ignores or blocks, the child starts with no signal
// ignored and none blocked (exec keeps both); and starting it leaves this
// thread's own mask and handlers as they were.
TEST(ProcessRun, TheChildStartsWithDefaultSignalsAndOursStayAsTheyWere) {
  using Action = struct sigaction;
  Action ignore{}, handle{}, old_usr1{}, old_term{};
  ignore.sa_handler = SIG_IGN;
  handle.sa_handler = [](int) {};
  ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &old_usr1), 0);
  ASSERT_EQ(::sigaction(SIGTERM, &handle, &old_term), 0);
  sigset_t usr2, old_mask;
  ::sigemptyset(&usr2);
  ::sigaddset(&usr2, SIGUSR2);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr2, &old_mask), 0);

  ProcessRequest request;
  request.program = "grep";
  request.args = {"-E", "^Sig(Blk|Ign):", "/proc/self/status"};
  auto result = run_captured(real_process_runner(), request);

  sigset_t mask_after;
  ::pthread_sigmask(SIG_SETMASK, &old_mask, &mask_after);
  Action usr1_after{}, term_after{};
  ::sigaction(SIGUSR1, &old_usr1, &usr1_after);
  ::sigaction(SIGTERM, &old_term, &term_after);

  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_bytes, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  EXPECT_EQ(::sigismember(&mask_after, SIGUSR2), 1);
  EXPECT_EQ(::sigismember(&mask_after, SIGTERM), 0);
  EXPECT_EQ(usr1_after.sa_handler, SIG_IGN);
  EXPECT_EQ(term_after.sa_handler, handle.sa_handler);
}

TEST(ProcessWait, InBackgroundCollectsTheChild) {
  ProcessRequest request = sh("exit 0");
  request.stdout_to = request.stderr_to = Output::Null;
  auto started = real_process_runner().start(request);
  ASSERT_TRUE(started);
  EXPECT_TRUE(wait_in_background(std::move(*started)));
}

// Thread creation can fail under load; that must come back as a value, not
// as an exception out of the caller's request.
TEST(ProcessWait, NoThreadIsAnErrorValue) {
  class Refusing final : public ThreadStarter {
   public:
    std::expected<std::thread, std::string> start(const std::string&,
                                                  std::function<void()>) override {
      return std::unexpected("Resource temporarily unavailable");
    }
  } refusing;
  morv_testing::FakeProcessRunner fake;
  ProcessRequest request = sh("true");
  request.stdout_to = request.stderr_to = Output::Null;
  auto started = fake.start(request);
  ASSERT_TRUE(started);
  auto waiting = wait_in_background(std::move(*started), refusing);
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.error(), "Resource temporarily unavailable");
}

TEST(FakeProcessRunner, ScriptsOutcomesInOrderAndRecordsCalls) {
  morv_testing::FakeProcessRunner fake;
  using Outcome = morv_testing::FakeProcessRunner::Outcome;
  fake.script("tool", Outcome::exits(0, "first\n", "warn\n"));
  fake.script("tool", Outcome::exits(2, "", "bad\n"));
  fake.script("gone", Outcome::start_fails(StartFailure::Stage::FindProgram,
                                           std::errc::no_such_file_or_directory));
  ProcessRequest tool;
  tool.program = "tool";
  tool.args = {"--flag"};
  auto first = run_captured(fake, tool);
  auto second = run_captured(fake, tool);
  auto unscripted = run_captured(fake, tool);
  ASSERT_TRUE(first && second && unscripted);
  EXPECT_EQ(first->stdout_bytes, "first\n");
  EXPECT_EQ(first->stderr_bytes, "warn\n");
  EXPECT_EQ(second->status.describe(), "exit status: 2");
  EXPECT_TRUE(unscripted->status.success());

  ProcessRequest gone;
  gone.program = "gone";
  gone.stdout_to = gone.stderr_to = Output::Null;
  EXPECT_FALSE(fake.start(gone));
  auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"--flag"});
  EXPECT_EQ(calls[3].program, "gone");
}

}  // namespace
}  // namespace morv_core
