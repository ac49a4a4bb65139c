// Sessions on real pseudo-terminals with stand-in agents: spawn in the login
// shell, the prepared environment, replies to the program, input, resize,
// screens, turn states, kill and reap, and that no process outlives its
// session.
#include "morv_pty/pty_manager.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morv_pty/user_shell.hpp"
#include "morv_testing/eventually.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/snapshot_text.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_pty {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using morv_testing::eventually;
using morv_testing::lines_of;
using morv_testing::read_file;
using morv_testing::snapshot_text;

const std::string kScripts = MORV_PTY_TEST_SCRIPTS;

// No child of this process is left, running or unreaped.
bool no_children() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Running (a zombie waiting for its adopter to reap it counts as gone).
bool process_running(pid_t pid) {
  const std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class FailingThreads final : public ThreadStarter {
 public:
  explicit FailingThreads(std::string prefix) : prefix_(std::move(prefix)) {}
  std::expected<std::thread, std::string> start(const std::string& name,
                                                std::function<void()> body) override {
    if (name.starts_with(prefix_))
      return std::unexpected(std::string("Resource temporarily unavailable"));
    return real_thread_starter()->start(name, std::move(body));
  }

 private:
  std::string prefix_;
};

class PtySession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Login shells read start-up files from HOME: never the real one.
    env_.set("HOME", dir_.string());
    env_.set("SHELL", "/bin/bash");
  }
  void TearDown() override {
    manager_.reset();
    EXPECT_TRUE(no_children());
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  bool screen_shows(const SessionId& id, const std::string& text) {
    return eventually([&] {
      auto snap = manager_->terminal_snapshot(id);
      return snap && snapshot_text(*snap).find(text) != std::string::npos;
    });
  }

  std::optional<ReapedSession> wait_reaped(const SessionId& id) {
    std::optional<ReapedSession> found;
    (void)eventually([&] {
      for (const ReapedSession& r : manager_->reaps()) {
        if (r.session_id == id) found = r;
      }
      return found.has_value();
    });
    return found;
  }

  morv_testing::TempDir tmp_{"morv-pty"};
  const fs::path dir_ = tmp_.path();
  morv_testing::ScopedEnv env_;
  std::unique_ptr<PtyManager> manager_ = std::make_unique<PtyManager>();
  const SessionId id_ = SessionId::random();
};

TEST_F(PtySession, LoginShellRunsTheProgramWithEveryWordIntactInThePreparedEnvironment) {
  env_.set("NO_COLOR", "1");
  env_.set("ITERM_PROFILE", "Default");
  fs::create_directory(dir_ / "work dir");
  const std::string out = path("args");
  const std::string script =
      "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done > \"$0.part\"; env > \"$0.env\"; "
      "pwd > \"$0.pwd\"; mv \"$0.part\" \"$0\"";
  const Environment env = {{"MORV_WORKTREE", "/w x"}, {"TERM", "dumb"}, {"NO_COLOR", "1"}};
  manager_->set_theme({0xD8, 0xDD, 0xE5}, {0xFF, 0xFF, 0xFF}, {0x72, 0xB7, 0xF2});

  ASSERT_TRUE(manager_->spawn_in_user_shell(
      id_, "/bin/sh", {"-c", script, out, "a b", "\"q\"", "$HOME", "*", "", "it's"},
      path("work dir"), env, 100, 32));
  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  EXPECT_EQ(lines_of(read_file(out)),
            (std::vector<std::string>{"<a b>", "<\"q\">", "<$HOME>", "<*>", "<>", "<it's>"}));
  EXPECT_EQ(read_file(out + ".pwd"), path("work dir") + "\n");

  const auto vars = lines_of(read_file(out + ".env"));
  auto has = [&](const std::string& entry) {
    return std::find(vars.begin(), vars.end(), entry) != vars.end();
  };
  auto has_name = [&](const std::string& name) {
    return std::any_of(vars.begin(), vars.end(),
                       [&](const std::string& v) { return v.starts_with(name + "="); });
  };
  EXPECT_TRUE(has("TERM=xterm-256color"));
  EXPECT_TRUE(has("COLORTERM=truecolor"));
  EXPECT_TRUE(has("COLORFGBG=0;15")) << "white background";
  EXPECT_TRUE(has("TERM_PROGRAM=Morv"));
  EXPECT_TRUE(has("TERM_PROGRAM_VERSION=0.2.0"));
  EXPECT_TRUE(has("MORV_WORKTREE=/w x"));
  EXPECT_FALSE(has_name("NO_COLOR"));
  EXPECT_FALSE(has_name("ITERM_PROFILE"));

  const auto reaped = wait_reaped(id_);
  ASSERT_TRUE(reaped);
  EXPECT_EQ(reaped->exit_code, 0);
}

TEST_F(PtySession, AFishLoginShellGetsItsOwnCommandForm) {
  // A stand-in "fish" that records the arguments it was started with.
  const std::string fish = path("fish");
  const std::string out = path("fish-args");
  std::ofstream(fish) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out << ".part'; mv '" << out
                      << ".part' '" << out << "'\n";
  fs::permissions(fish, fs::perms::owner_all);
  env_.set("SHELL", fish);
  EXPECT_EQ(user_shell_path(), fish);

  ASSERT_TRUE(
      manager_->spawn_in_user_shell(id_, "pi", {"--model", "a b"}, dir_.string(), {}, 100, 32));
  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  EXPECT_EQ(lines_of(read_file(out)),
            (std::vector<std::string>{"--login", "--interactive", "--command", "$argv", "pi",
                                      "--model", "a b"}));
  ASSERT_TRUE(wait_reaped(id_));
}

TEST_F(PtySession, ReapReportsExitCodesAndForgetsTheSession) {
  struct Case {
    const char* script;
    std::int32_t exit_code;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
      // The terminal outlives the child: a quiet background job keeps it
      // open, and a loud one keeps its reader from ever running dry.
      {"sleep 30 & exit 4", 4},
      {"yes & exit 5", 5},
  };
  for (const Case& c : cases) {
    const SessionId id = SessionId::random();
    ASSERT_TRUE(manager_->spawn(id, "sh", {"-c", c.script}, dir_.string(), {}, 80, 24)) << c.script;
    const auto reaped = wait_reaped(id);
    ASSERT_TRUE(reaped) << c.script;
    EXPECT_EQ(reaped->exit_code, c.exit_code) << c.script;
    EXPECT_EQ(manager_->turn_activity(id), std::nullopt) << c.script;
    EXPECT_EQ(manager_->terminal_snapshot(id), std::nullopt) << c.script;
    EXPECT_TRUE(no_children()) << c.script;
  }
  EXPECT_TRUE(manager_->reaps().empty());
}

TEST(ExitCode, LargeCodesAreClamped) {
  EXPECT_EQ(clamp_exit_code(0), 0);
  EXPECT_EQ(clamp_exit_code(255), 255);
  EXPECT_EQ(clamp_exit_code(2147483646u), 2147483646);
  EXPECT_EQ(clamp_exit_code(2147483647u), 2147483647);
  EXPECT_EQ(clamp_exit_code(4294967295u), 2147483647);
}

TEST_F(PtySession, KillEndsAnAgentThatIgnoresHangUpAndTermination) {
  const std::string pid_file = path("agent.pid");
  const std::string activity = path("activity.state");
  std::ofstream(activity) << "idle";
  ASSERT_TRUE(manager_->spawn_in_user_shell(
      id_, "/bin/sh", {kScripts + "/stubborn_agent.sh", pid_file}, dir_.string(),
      {{"MORV_AGENT_ACTIVITY_FILE", activity}}, 100, 32));
  ASSERT_TRUE(eventually([&] { return !read_file(pid_file).empty(); }));
  const pid_t agent = std::stoi(read_file(pid_file));
  ASSERT_TRUE(process_running(agent));

  ASSERT_TRUE(manager_->kill(id_));
  EXPECT_TRUE(eventually([&] { return !process_running(agent); }));
  EXPECT_TRUE(no_children());
  EXPECT_FALSE(fs::exists(activity));
  EXPECT_EQ(manager_->turn_activity(id_), std::nullopt);

  // Unknown and already-killed ids succeed.
  EXPECT_TRUE(manager_->kill(id_));
  EXPECT_TRUE(manager_->kill(SessionId::random()));
}

TEST_F(PtySession, ExecAndDirectoryFailuresComeBackAtOnceAsPtyErrors) {
  std::ofstream(path("not-executable")) << "#!/bin/sh\n";
  struct Case {
    const char* why;
    std::string program;
    std::string cwd;
    std::string message;
  };
  const Case cases[] = {
      {"missing program", "/nonexistent/agent", dir_.string(),
       "pty: cannot run /nonexistent/agent: No such file or directory"},
      {"not on PATH", "morv-no-such-agent", dir_.string(),
       "pty: cannot run morv-no-such-agent: No such file or directory"},
      {"not executable", path("not-executable"), dir_.string(),
       "pty: cannot run " + path("not-executable") + ": Permission denied"},
      {"missing directory", "/bin/sh", path("gone"),
       "pty: cannot enter " + path("gone") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    const auto result = manager_->spawn(id_, c.program, {}, c.cwd, {}, 80, 24);
    ASSERT_FALSE(result) << c.why;
    EXPECT_EQ(result.error().kind(), PtyError::Kind::Pty) << c.why;
    EXPECT_EQ(result.error().message(), c.message) << c.why;
    EXPECT_EQ(manager_->turn_activity(id_), std::nullopt) << c.why;
    EXPECT_TRUE(no_children()) << c.why;
  }
}

TEST_F(PtySession, AFailedThreadStartLeavesNoProcessBehind) {
  for (const char* prefix : {"morv-pty-writer-", "morv-pty-", "morv-agent-activity-"}) {
    manager_ = std::make_unique<PtyManager>(std::make_shared<FailingThreads>(prefix));
    const auto result =
        manager_->spawn(id_, "/bin/sh", {"-c", "trap '' HUP TERM; exec sleep 100"}, dir_.string(),
                        {{"MORV_AGENT_ACTIVITY_FILE", path("a")}}, 80, 24);
    ASSERT_FALSE(result) << prefix;
    EXPECT_EQ(result.error().message(), "pty: Resource temporarily unavailable") << prefix;
    EXPECT_EQ(manager_->turn_activity(id_), std::nullopt) << prefix;
    EXPECT_TRUE(no_children()) << prefix;
  }
}

TEST_F(PtySession, ColourQueriesAndEmulatorRepliesReachTheProgram) {
  manager_->set_theme({0xD8, 0xDD, 0xE5}, {0x12, 0x34, 0x56}, {0x72, 0xB7, 0xF2});
  const std::string out = path("replies");
  // The query is written in two pieces with a pause between, so the reader
  // mostly sees it split; then a device-attributes request.
  const std::string script =
      "stty raw -echo; printf '\\033]11;'; sleep 0.2; printf '?\\007';"
      " head -c 25 > \"$0.part\"; printf '\\033[c'; head -c 3 >> \"$0.part\"; mv \"$0.part\" "
      "\"$0\"";
  ASSERT_TRUE(manager_->spawn(id_, "/bin/sh", {"-c", script, out}, dir_.string(), {}, 80, 24));
  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  EXPECT_EQ(read_file(out), "\x1b]11;rgb:1212/3434/5656\x1b\\\x1b[?");
  ASSERT_TRUE(wait_reaped(id_));
}

TEST_F(PtySession, LargePasteIntoABusyAgentNeitherBlocksNorLosesInput) {
  const std::string out = path("pasted");
  ASSERT_TRUE(manager_->spawn(id_, "/bin/sh", {kScripts + "/paste_sink.sh", out}, dir_.string(), {},
                              80, 24));
  ASSERT_TRUE(eventually([&] { return fs::exists(out + ".ready"); }));

  std::string paste;
  for (int i = 0; paste.size() < 512 * 1024; ++i) paste += static_cast<char>('a' + i % 26);
  // Each call returns without waiting for the agent to read.
  for (std::size_t at = 0; at < paste.size(); at += 64 * 1024) {
    ASSERT_TRUE(manager_->write(id_, std::string_view(paste).substr(at, 64 * 1024)));
  }
  const std::string reply = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  std::string received;
  ASSERT_TRUE(eventually(
      [&] {
        received = read_file(out);
        for (auto pos = received.find(reply); pos != std::string::npos;
             pos = received.find(reply, pos)) {
          received.erase(pos, reply.size());
        }
        // The file may end inside a reply that is still being written.
        return received.starts_with(paste);
      },
      60s))
      << "received " << received.size() << " of " << paste.size() << " bytes";
  ASSERT_TRUE(manager_->kill(id_));
}

TEST_F(PtySession, ResizeReachesTheProgramAndBothScreens) {
  const std::string out = path("size");
  ASSERT_TRUE(manager_->spawn(
      id_, "/bin/sh",
      {"-c", "stty size > \"$0.first\"; echo ready; read -r _; stty size > \"$0\"", out},
      dir_.string(), {}, 100, 32));
  ASSERT_TRUE(screen_shows(id_, "ready"));
  EXPECT_EQ(read_file(out + ".first"), "32 100\n");

  // The reader thread carries the session's name, cut to 15 bytes.
  bool named = false;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    named = named ||
            read_file(task.path() / "comm") == "morv-pty-" + id_.to_string().substr(0, 6) + "\n";
  }
  EXPECT_TRUE(named);

  EXPECT_TRUE(manager_->resize(id_, 100, 32));
  ASSERT_TRUE(manager_->resize(id_, 120, 40));
  const auto snap = manager_->terminal_snapshot(id_);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->cols, 120);
  EXPECT_EQ(snap->rows, 40);
  EXPECT_EQ(snap->cells.size(), 120u * 40u);
  ASSERT_TRUE(manager_->write(id_, "\r"));
  ASSERT_TRUE(eventually([&] { return fs::exists(out) && !read_file(out).empty(); }));
  EXPECT_EQ(read_file(out), "40 120\n");
  ASSERT_TRUE(wait_reaped(id_));
}

TEST_F(PtySession, OutputListenerHearsOfEachChunkOnceItIsOnTheScreen) {
  std::atomic<bool> heard_echo{false};
  manager_ = std::make_unique<PtyManager>(real_thread_starter(), [&] {
    // Called without the session's locks, so it may look at the screen.
    auto snap = manager_->terminal_snapshot(id_);
    if (snap && snapshot_text(*snap).find("ping") != std::string::npos) heard_echo = true;
  });
  ASSERT_TRUE(manager_->spawn(id_, "/bin/cat", {}, dir_.string(), {}, 80, 24));
  ASSERT_TRUE(manager_->write(id_, "ping"));
  EXPECT_TRUE(eventually([&] { return heard_echo.load(); }));
  ASSERT_TRUE(manager_->kill(id_));
}

TEST_F(PtySession, AlternateScreenAndWideCharactersOverARealTerminal) {
  ASSERT_TRUE(
      manager_->spawn(id_, "/bin/sh", {kScripts + "/screens.sh"}, dir_.string(), {}, 40, 10));
  ASSERT_TRUE(screen_shows(id_, "main screen"));
  ASSERT_TRUE(manager_->write(id_, "\r"));
  ASSERT_TRUE(screen_shows(id_, "full \xe4\xb8\xad!"));
  auto snap = manager_->terminal_snapshot(id_);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snapshot_text(*snap).find("main screen"), std::string::npos);
  EXPECT_TRUE(snap->hide_cursor);
  EXPECT_EQ(snap->at(0, 5).contents, "\xe4\xb8\xad");
  EXPECT_TRUE(snap->at(0, 6).wide_continuation);
  EXPECT_EQ(snap->at(0, 6).contents, "");

  ASSERT_TRUE(manager_->write(id_, "\r"));
  ASSERT_TRUE(eventually([&] {
    auto s = manager_->terminal_snapshot(id_);
    return s && !s->hide_cursor && snapshot_text(*s).find("main screen") != std::string::npos;
  }));
  ASSERT_TRUE(manager_->write(id_, "\r"));
  ASSERT_TRUE(wait_reaped(id_));
}

TEST_F(PtySession, TypedLinesAndTheActivityFileDriveTheTurn) {
  const std::string activity = path("turn.state");
  ASSERT_TRUE(manager_->spawn(id_, "/bin/sh", {"-c", "while read -r _; do :; done"}, dir_.string(),
                              {{"MORV_AGENT_ACTIVITY_FILE", activity}}, 80, 24));
  // No file yet: nothing changes.
  EXPECT_EQ(manager_->turn_activity(id_), TurnActivity::Idle);

  ASSERT_TRUE(manager_->write(id_, "   \r"));
  EXPECT_EQ(manager_->turn_activity(id_), TurnActivity::Idle);
  EXPECT_FALSE(fs::exists(activity));

  ASSERT_TRUE(manager_->write(id_, "l"));
  ASSERT_TRUE(manager_->write(id_, "s\x7fs\r"));
  EXPECT_EQ(manager_->turn_activity(id_), TurnActivity::Working);
  EXPECT_TRUE(read_file(activity).starts_with("working ")) << "stamped like every record";

  struct Step {
    const char* content;
    TurnActivity expected;
  };
  const Step steps[] = {
      {"finished 1700000000000000001", TurnActivity::Finished},
      {"working 1700000000000000002", TurnActivity::Working},
      {"failed 1700000000000000003", TurnActivity::Failed},
      {"idle", TurnActivity::Idle},
  };
  for (const Step& step : steps) {
    std::ofstream(activity, std::ios::trunc) << step.content;
    EXPECT_TRUE(eventually([&] { return manager_->turn_activity(id_) == step.expected; }))
        << step.content;
  }
  ASSERT_TRUE(manager_->kill(id_));
  EXPECT_FALSE(fs::exists(activity));
}

TEST_F(PtySession, NoTerminalDescriptorLeaksIntoAnotherSession) {
  // A leaked master would keep a killed agent's terminal alive in whatever
  // process started next.
  ASSERT_TRUE(manager_->spawn(id_, "sleep", {"100"}, dir_.string(), {}, 80, 24));
  const std::string out = path("fds");
  const SessionId second = SessionId::random();
  ASSERT_TRUE(manager_->spawn(
      second, "/bin/sh", {"-c", "readlink /proc/$$/fd/* > \"$0.part\"; mv \"$0.part\" \"$0\"", out},
      dir_.string(), {}, 80, 24));
  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  std::set<std::string> terminals;
  for (const std::string& link : lines_of(read_file(out))) {
    EXPECT_EQ(link.find("ptmx"), std::string::npos) << link;
    if (link.starts_with("/dev/pts/")) terminals.insert(link);
  }
  EXPECT_EQ(terminals.size(), 1u) << "only its own terminal";
  ASSERT_TRUE(wait_reaped(second));
  ASSERT_TRUE(manager_->kill(id_));
}

TEST_F(PtySession, UnknownSessionsAreReported) {
  const SessionId unknown = SessionId::random();
  const auto written = manager_->write(unknown, "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), PtyError::Kind::SessionNotFound);
  EXPECT_EQ(written.error().message(), "session not found: " + unknown.to_string());
  const auto resized = manager_->resize(unknown, 80, 24);
  ASSERT_FALSE(resized);
  EXPECT_EQ(resized.error().kind(), PtyError::Kind::SessionNotFound);
  EXPECT_EQ(manager_->terminal_snapshot(unknown), std::nullopt);
  EXPECT_EQ(manager_->turn_activity(unknown), std::nullopt);
}

TEST_F(PtySession, ReplacedAndLeftOverSessionsAreEnded) {
  ASSERT_TRUE(manager_->spawn(id_, "sleep", {"100"}, dir_.string(), {}, 80, 24));
  ASSERT_TRUE(manager_->spawn(id_, "sleep", {"100"}, dir_.string(), {}, 80, 24));
  ASSERT_TRUE(manager_->spawn(SessionId::random(), "sleep", {"100"}, dir_.string(), {}, 80, 24));
  manager_.reset();  // TearDown checks that no child is left
}

TEST(PtyErrorText, DisplayTexts) {
  EXPECT_EQ(PtyError::pty("out of terminals").message(), "pty: out of terminals");
  EXPECT_EQ(PtyError::io(std::error_code(EIO, std::generic_category())).message(),
            "io: Input/output error");
}

}  // namespace
}  // namespace morv_pty
