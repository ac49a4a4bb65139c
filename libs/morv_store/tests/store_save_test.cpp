#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "morv_store/store.hpp"
#include "state_format.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace morv_core;
using testing::FaultyFileOps;
using testing::list_dir;
using testing::read_file;
using testing::TempDir;

using Step = FaultyFileOps::Step;

// A store at tmp/state.json holding one directory project with a thread,
// one instance with a known error and a remembered worktree agent.
struct Populated {
  TempDir tmp;
  FaultyFileOps ops{FaultyFileOps::Flushes::Skipped};
  std::optional<Store> store;
  ProjectId project;
  ThreadId thread;
  AgentInstanceId instance;

  Populated() {
    std::filesystem::create_directory(tmp / "work");
    store.emplace(*Store::open(tmp / "state.json", {.file_ops = &ops}));
    Project p = Project::make("work", tmp / "work");
    p.kind = ProjectKind::Directory;
    project = store->add_project(p)->id;
    thread = store->create_directory_thread(project, tmp / "work")->id;
    auto prepared = store->prepare_agent_launch(thread, AgentKind::Codex{}, false);
    instance = prepared->instance.id;
    EXPECT_TRUE(store->record_instance_exit(instance, 1, "old error"));
    store->data().worktree_agents.insert(tmp / "wt", AgentKind::Claude{});
    store->data().last_selected_thread_id = thread;
    EXPECT_TRUE(store->save());
  }
};

TEST(StoreSave, FailedSavesRestoreMemoryAndLeaveTheOldFile) {
  struct Operation {
    const char* name;
    std::function<bool(Populated&)> run;  // true when it failed
  } operations[] = {
      {"add_project",
       [](Populated& s) { return !s.store->add_project(Project::make("n", s.tmp / "n")); }},
      {"ensure_git_thread",
       [](Populated& s) { return !s.store->ensure_git_thread(s.project, s.tmp / "work", "g"); }},
      {"create_directory_thread",
       [](Populated& s) { return !s.store->create_directory_thread(s.project, s.tmp / "work"); }},
      {"remove_thread", [](Populated& s) { return !s.store->remove_thread(s.thread); }},
      {"set_agent_for_thread",
       [](Populated& s) { return !s.store->set_agent_for_thread(s.thread, AgentKind::Pi{}); }},
      {"remove_agent_for_worktree",
       [](Populated& s) { return !s.store->remove_agent_for_worktree(s.tmp / "wt"); }},
      {"set_proxy", [](Populated& s) { return !s.store->set_proxy("h", "a", "n"); }},
      {"create_agent_instance",
       [](Populated& s) { return !s.store->create_agent_instance(s.thread, AgentKind::Pi{}); }},
      {"prepare_agent_launch new",
       [](Populated& s) {
         return !s.store->prepare_agent_launch(s.thread, AgentKind::Pi{}, false);
       }},
      {"prepare_agent_launch fresh",
       [](Populated& s) {
         return !s.store->prepare_agent_launch(s.thread, AgentKind::Codex{}, true);
       }},
      {"prepare_agent_instance_launch",
       [](Populated& s) { return !s.store->prepare_agent_instance_launch(s.instance, true); }},
      {"record_instance_launch_failure",
       [](Populated& s) {
         return !s.store->record_instance_launch_failure(s.instance, false, "x");
       }},
      {"record_instance_exit",
       [](Populated& s) { return !s.store->record_instance_exit(s.instance, 2, std::nullopt); }},
      {"set_instance_closed",
       [](Populated& s) { return !s.store->set_instance_closed(s.instance); }},
      {"set_instance_turn_hint",
       [](Populated& s) {
         return !s.store->set_instance_turn_hint(s.instance, PersistedTurnHint::Finished);
       }},
      {"set_instance_provider_ref",
       [](Populated& s) {
         return !s.store->set_instance_provider_ref(s.instance, ProviderSessionRef::Codex{"new"});
       }},
  };
  for (Step step : {Step::Open, Step::Write, Step::Sync, Step::Rename}) {
    for (const Operation& op : operations) {
      Populated s;
      const StoreData before = s.store->data();
      const std::string file_before = read_file(s.tmp / "state.json");
      s.ops.fail(step);
      EXPECT_TRUE(op.run(s)) << op.name;
      EXPECT_EQ(s.store->data(), before) << op.name << " step " << static_cast<int>(step);
      EXPECT_EQ(read_file(s.tmp / "state.json"), file_before) << op.name;
      EXPECT_EQ(list_dir(s.tmp.path()),
                (std::vector<std::string>{"state.json", "state.json.lock", "work"}))
          << op.name << " step " << static_cast<int>(step);
    }
  }
}

TEST(StoreSave, FailureIsReportedAsIoWithTheSystemText) {
  Populated s;
  s.ops.fail(Step::Write, ENOSPC);
  const auto result = s.store->set_proxy("h", "a", "n");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), StoreError::Kind::Io);
  EXPECT_EQ(result.error().message(), "io: No space left on device");
}

TEST(StoreSave, RemoveProjectAndQuickBaseKeepTheirChangeWhenTheSaveFails) {
  Populated s;
  const std::string file_before = read_file(s.tmp / "state.json");
  s.ops.fail(Step::Rename);
  EXPECT_FALSE(s.store->set_quick_base(s.project, "develop"));
  EXPECT_EQ(s.store->data().projects[0].quick_base, "develop");
  EXPECT_FALSE(s.store->remove_project(s.project));
  EXPECT_TRUE(s.store->data().projects.empty());
  EXPECT_TRUE(s.store->data().threads.empty());
  EXPECT_EQ(read_file(s.tmp / "state.json"), file_before);
}

TEST(StoreSave, DirectoryFlushFailureIsReportedAfterTheReplacement) {
  Populated s;
  s.ops.fail(Step::SyncDirectory);
  const auto result = s.store->set_proxy("new-proxy", "", "");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), StoreError::Kind::Io);
  EXPECT_NE(read_file(s.tmp / "state.json").find("\"http_proxy\": \"new-proxy\""),
            std::string::npos);
  EXPECT_EQ(s.store->data().prefs.http_proxy, "");  // memory was put back
  EXPECT_EQ(list_dir(s.tmp.path()),
            (std::vector<std::string>{"state.json", "state.json.lock", "work"}));
}

TEST(StoreSave, UnwritablePathFailsAsJsonAndCreatesNothing) {
  Populated s;
  const std::string file_before = read_file(s.tmp / "state.json");
  const auto result = s.store->add_project(Project::make("bad", "/src/\xff"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "json: path contains invalid UTF-8 characters");
  EXPECT_EQ(s.store->data().projects.size(), 1u);
  EXPECT_EQ(read_file(s.tmp / "state.json"), file_before);
  EXPECT_EQ(list_dir(s.tmp.path()),
            (std::vector<std::string>{"state.json", "state.json.lock", "work"}));
}

TEST(StoreSave, TemporaryIsAPrivateExclusiveSiblingNamedByProcessAndTime) {
  Populated s;
  const std::size_t earlier = s.ops.temps().size();
  const mode_t old = ::umask(0);
  ASSERT_TRUE(s.store->set_proxy("p", "", ""));
  ::umask(old);
  const auto temps = s.ops.temps();
  ASSERT_EQ(temps.size(), earlier + 1);
  const std::filesystem::path temp = temps.back();
  EXPECT_EQ(temp.parent_path(), s.tmp.path());
  const std::regex pattern("\\.state\\.json\\.tmp-" + std::to_string(::getpid()) + "-[0-9]+");
  EXPECT_TRUE(std::regex_match(temp.filename().string(), pattern)) << temp;
  struct stat st {};
  ASSERT_EQ(::stat((s.tmp / "state.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(StoreSave, SaveRecreatesAMissingDirectory) {
  TempDir tmp;
  auto store = Store::open(tmp / "d" / "state.json");
  ASSERT_TRUE(store);
  std::filesystem::remove(tmp / "d");
  ASSERT_TRUE(store->save());
  EXPECT_TRUE(std::filesystem::exists(tmp / "d" / "state.json"));
}

// Run as root with another user's HOME (as `sudo -E` gives), a change must
// leave that user a state file and a lock file they can still open.
TEST(StoreSave, ARunAsRootKeepsTheOwnerAndGroupOfTheReplacedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  constexpr uid_t kUser = 12345;
  constexpr gid_t kGroup = 23456;
  struct Case {
    const char* why;
    bool stale_root_lock;  // an earlier run as root left its own lock file
  } cases[] = {{"no lock file yet", false}, {"a lock file owned by root", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir tmp;
    const auto state = tmp / "state.json";
    const auto lock = tmp / "state.json.lock";
    ASSERT_TRUE(Store::open(state)->set_proxy("theirs", "", ""));
    if (!c.stale_root_lock) std::filesystem::remove(lock);
    ASSERT_EQ(::chown(state.c_str(), kUser, kGroup), 0);

    auto store = Store::open(state);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->set_proxy("root's", "", ""));

    for (const auto& file : {state, lock}) {
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_uid, kUser) << file;
      EXPECT_EQ(st.st_gid, kGroup) << file;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }
    EXPECT_EQ(Store::open(state)->data().prefs.http_proxy, "root's");
  }
}

// Reads the numbers the save loop printed; the last complete line is the
// last save that returned.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // Blocks for the next complete line; none at end of stream.
  std::optional<unsigned long long> next() {
    for (;;) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return std::stoull(line);
      }
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// A writer killed at any moment leaves either the state before its last
// save or the state after it; never a partial or mixed file.
TEST(StoreCrash, KilledWriterLeavesOldOrNewState) {
  TempDir tmp;
  const std::filesystem::path state = tmp / "state.json";
  unsigned long long last_completed = 0;
  for (int round = 0; round < 30; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(pipe_fds[1], STDOUT_FILENO);
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      ::execl(MORV_STORE_SAVE_LOOP, MORV_STORE_SAVE_LOOP, state.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    LineReader lines(pipe_fds[0]);
    // Let it complete a few saves (a different number each round), then
    // kill it in the middle of the next one.
    const int saves = 1 + round % 4;
    for (int k = 0; k < saves; ++k) {
      const auto n = lines.next();
      ASSERT_TRUE(n) << "save loop stopped early";
      last_completed = *n;
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    while (const auto n = lines.next()) last_completed = *n;
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ::close(pipe_fds[0]);

    const auto document = parse_state_document(read_file(state));
    ASSERT_TRUE(document) << "round " << round << ": " << document.error();
    const auto data = read_state_document(*document);
    ASSERT_TRUE(data) << data.error();
    const std::string& on_disk = data->prefs.http_proxy;
    // One save's document, whole: all three values from the same save.
    EXPECT_EQ(data->prefs.all_proxy, on_disk);
    EXPECT_EQ(data->prefs.no_proxy, on_disk);
    const unsigned long long value = std::stoull(on_disk);
    EXPECT_TRUE(value == last_completed || value == last_completed + 1)
        << "round " << round << ": file holds " << value << ", last completed save "
        << last_completed;
    last_completed = value;  // the next child continues from the file
  }
  // What the last kill left behind goes with the next open.
  ASSERT_TRUE(Store::open(state));
  EXPECT_EQ(list_dir(tmp.path()), (std::vector<std::string>{"state.json", "state.json.lock"}));
}

}  // namespace
}  // namespace morv_store
