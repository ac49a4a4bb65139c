// Agent processes on real terminals: what a started agent inherits, how a
// stop ends everything the agent left in its session, and how the activity
// watcher copes with an idle session and with whatever an agent leaves at
// its activity file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "morv_pty/pty_manager.hpp"
#include "morv_testing/eventually.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/snapshot_text.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_pty {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using morv_testing::eventually;
using morv_testing::read_file;
using morv_testing::snapshot_text;

// "pid (comm) S ppid pgrp session ..." of a process, or empty when gone.
struct ProcStat {
  char state = 0;
  pid_t session = 0;
};
std::optional<ProcStat> proc_stat(pid_t pid) {
  const std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream in(text.substr(close + 1));
  ProcStat stat;
  long ppid = 0, pgrp = 0, session = 0;
  if (!(in >> stat.state >> ppid >> pgrp >> session)) return std::nullopt;
  stat.session = static_cast<pid_t>(session);
  return stat;
}

// Running; a zombie waiting for its adopter counts as gone.
bool running(pid_t pid) {
  const auto stat = proc_stat(pid);
  return stat && stat->state != 'Z';
}

// Live processes of session `sid`.
int session_size(pid_t sid) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = proc_stat(std::stoi(name));
    if (stat && stat->session == sid && stat->state != 'Z') ++count;
  }
  return count;
}

// The one thread of this process whose name starts with `prefix`.
std::optional<std::string> thread_named(const std::string& prefix) {
  std::optional<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    if (read_file(entry.path() / "comm").starts_with(prefix)) found = entry.path().string();
  }
  return found;
}

long voluntary_switches(const std::string& task) {
  std::istringstream in(read_file(task + "/status"));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  }
  return -1;
}

class AgentProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    manager_.reset();
    int status = 0;
    EXPECT_TRUE(::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD) << "a child is left";
  }

  bool screen_shows(const std::string& text) {
    return eventually([&] {
      auto snap = manager_->terminal_snapshot(id_);
      return snap && snapshot_text(*snap).find(text) != std::string::npos;
    });
  }

  morv_testing::TempDir dir_;
  std::unique_ptr<PtyManager> manager_ = std::make_unique<PtyManager>();
  const SessionId id_ = SessionId::random();
};

// Whatever the program inherited without close-on-exec, or any descriptor
// another thread opened meanwhile, would stay open in the agent for its whole
// life (and keep pipes and files of ours open).
TEST_F(AgentProcess, InheritedDescriptorsDoNotReachTheAgent) {
  const int saved3 = ::fcntl(3, F_DUPFD_CLOEXEC, 300);  // whatever the test runner left at 3
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::dup2(fds[0], 3), 3);  // dup2 leaves the copy inheritable
  ASSERT_EQ(::dup2(fds[1], 251), 251);
  ::close(fds[0]);
  ::close(fds[1]);

  ASSERT_TRUE(manager_->spawn(
      id_, "/bin/sh",
      {"-c",
       "for fd in 3 251; do [ -e /proc/$$/fd/$fd ] && echo fd-$fd-open || echo fd-$fd-closed; "
       "done; sleep 100"},
      dir_.path().string(), {}, 80, 24));
  EXPECT_TRUE(screen_shows("fd-3-closed"));
  EXPECT_TRUE(screen_shows("fd-251-closed"));
  ASSERT_TRUE(manager_->kill(id_));

  ::close(251);
  if (saved3 >= 0) {
    ::dup2(saved3, 3);
    ::close(saved3);
  } else {
    ::close(3);
  }
}

// An agent's background jobs run in their own process groups but stay in
// the agent's terminal session: a stop must end them too. A process that
// left the session is no longer the agent's and is left alone.
TEST_F(AgentProcess, StopEndsTheWholeSessionButNotWhatLeftIt) {
  const std::string pids = (dir_ / "pids").string();
  const std::string script =
      "setsid sh -c 'echo $$ > \"$0.left\"; exec sleep 303' \"$0\" & "
      "set -m; sleep 301 & echo $! > \"$0.job\"; "
      "(trap '' HUP; exec sleep 304) & echo $! > \"$0.deaf\"; "
      "sleep 302";
  ASSERT_TRUE(
      manager_->spawn(id_, "/bin/sh", {"-c", script, pids}, dir_.path().string(), {}, 80, 24));
  pid_t job = 0, deaf = 0, left = 0;
  ASSERT_TRUE(eventually([&] {
    try {
      job = std::stoi(read_file(pids + ".job"));
      deaf = std::stoi(read_file(pids + ".deaf"));
      left = std::stoi(read_file(pids + ".left"));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }));
  const auto agent_session = proc_stat(job);
  ASSERT_TRUE(agent_session);
  const pid_t sid = agent_session->session;
  ASSERT_TRUE(eventually([&] { return running(deaf) && running(left); }));
  ASSERT_NE(proc_stat(left)->session, sid);

  ASSERT_TRUE(manager_->kill(id_));
  EXPECT_FALSE(running(job)) << "the background job of `sleep 301 &`";
  EXPECT_FALSE(running(deaf)) << "a job that ignores the hang-up";
  EXPECT_EQ(session_size(sid), 0);
  EXPECT_TRUE(running(left)) << "it left the session";
  ::kill(left, SIGKILL);
}

// A FIFO at the activity file would block a reader's open, and a link to
// /dev/zero would feed it without end; neither may hang or flood the
// watcher, the typed-line write or the stop.
TEST_F(AgentProcess, WhateverAnAgentLeavesAtItsActivityFileIsSkipped) {
  const fs::path activity = dir_ / "turn.state";
  struct Case {
    const char* why;
    std::function<void()> plant;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(activity.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", activity); },
       fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    const SessionId id = SessionId::random();
    std::ofstream(activity) << "working 1";
    ASSERT_TRUE(manager_->spawn(id, "/bin/sh", {"-c", "while read -r _; do :; done"},
                                dir_.path().string(),
                                {{"MORV_AGENT_ACTIVITY_FILE", activity.string()}}, 80, 24));
    ASSERT_TRUE(eventually([&] { return manager_->turn_activity(id) == TurnActivity::Working; }));
    fs::remove(activity);
    c.plant();
    ASSERT_TRUE(manager_->write(id, "ls\r")) << c.why;
    EXPECT_EQ(fs::symlink_status(activity).type(), c.type) << c.why << ": not written through";
    std::this_thread::sleep_for(300ms);  // room for the watcher to meet it
    EXPECT_EQ(manager_->turn_activity(id), TurnActivity::Working) << c.why;
    ASSERT_TRUE(manager_->kill(id)) << c.why;
    fs::remove(activity);
  }
}

// The watcher sleeps in the kernel until the file changes: an idle session
// wakes nothing, and a change is still seen at once.
TEST_F(AgentProcess, AnIdleWatcherNeverWakesYetSeesEveryChange) {
  const fs::path activity = dir_ / "turn.state";
  std::ofstream(activity) << "idle";
  ASSERT_TRUE(manager_->spawn(id_, "/bin/sh", {"-c", "sleep 100"}, dir_.path().string(),
                              {{"MORV_AGENT_ACTIVITY_FILE", activity.string()}}, 80, 24));
  std::ofstream(activity, std::ios::trunc) << "working 1";
  ASSERT_TRUE(eventually([&] { return manager_->turn_activity(id_) == TurnActivity::Working; }));
  const auto watcher = thread_named("morv-agent-acti");
  ASSERT_TRUE(watcher);

  const long before = voluntary_switches(*watcher);
  std::this_thread::sleep_for(500ms);  // several poll periods of a polling watcher
  EXPECT_EQ(voluntary_switches(*watcher), before) << "the idle watcher woke up";

  // Replaced as the hooks' writers do, and rewritten in place.
  std::ofstream(dir_ / "next", std::ios::trunc) << "finished 2";
  fs::rename(dir_ / "next", activity);
  EXPECT_TRUE(eventually([&] { return manager_->turn_activity(id_) == TurnActivity::Finished; }));
  std::ofstream(activity, std::ios::trunc) << "working 3";
  EXPECT_TRUE(eventually([&] { return manager_->turn_activity(id_) == TurnActivity::Working; }));
  ASSERT_TRUE(manager_->kill(id_));
}

// Where the kernel cannot watch (here: the directory does not exist yet)
// the watcher falls back to polling and still sees the file appear.
TEST_F(AgentProcess, WithoutAWatchableDirectoryTheWatcherPolls) {
  const fs::path activity = dir_ / "later" / "turn.state";
  ASSERT_TRUE(manager_->spawn(id_, "/bin/sh", {"-c", "sleep 100"}, dir_.path().string(),
                              {{"MORV_AGENT_ACTIVITY_FILE", activity.string()}}, 80, 24));
  fs::create_directory(dir_ / "later");
  std::ofstream(activity) << "working 1";
  EXPECT_TRUE(eventually([&] { return manager_->turn_activity(id_) == TurnActivity::Working; }));
  ASSERT_TRUE(manager_->kill(id_));
}

}  // namespace
}  // namespace morv_pty
