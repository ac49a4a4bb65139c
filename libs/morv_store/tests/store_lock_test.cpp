// Changes from several `Store` values (and so from several processes) on
// one state file: each change re-reads what another saved, and the lock
// keeps two changes from interleaving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "morv_store/store.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace morv_core;
using namespace std::chrono_literals;
using testing::fixed_time;
using testing::LookAlikeFileStatus;
using testing::ManualStoreClock;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

ProjectId add_directory_project(Store& store, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  Project p = Project::make(dir.filename().string(), dir);
  p.kind = ProjectKind::Directory;
  return store.add_project(p)->id;
}

const Project* find_project(const StoreData& data, const ProjectId& id) {
  for (const Project& p : data.projects) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// Holds the state file's lock the way another process would.
class ForeignLock {
 public:
  explicit ForeignLock(const std::filesystem::path& state) {
    const std::filesystem::path lock = state.string() + ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~ForeignLock() { ::close(fd_); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

 private:
  int fd_ = -1;
};

// The desktop program keeps one store for hours while the command-line
// tool changes the same file: neither may lose the other's change.
TEST(StoreConcurrency, TwoStoresChangingDifferentProjectsBothSurvive) {
  TempDir tmp;
  const auto state = tmp / "state.json";
  auto first = Store::open(state);
  ASSERT_TRUE(first);
  const ProjectId one = add_directory_project(*first, tmp / "one");
  const ProjectId two = add_directory_project(*first, tmp / "two");

  auto second = Store::open(state);
  ASSERT_TRUE(second);
  ASSERT_TRUE(first->set_quick_base(one, "from-first"));
  ASSERT_TRUE(second->set_quick_base(two, "from-second"));
  // The first store's next change starts from what the second saved.
  const ProjectId three = add_directory_project(*first, tmp / "three");
  EXPECT_EQ(find_project(first->data(), two)->quick_base, "from-second");

  auto reopened = Store::open(state);
  ASSERT_TRUE(reopened);
  ASSERT_EQ(reopened->data().projects.size(), 3u);
  EXPECT_EQ(find_project(reopened->data(), one)->quick_base, "from-first");
  EXPECT_EQ(find_project(reopened->data(), two)->quick_base, "from-second");
  EXPECT_NE(find_project(reopened->data(), three), nullptr);
  EXPECT_EQ(reopened->data(), first->data());

  // A duplicate is judged against the fresh file too.
  const auto again = second->add_project(Project::make("x", tmp / "three"));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->already_present);
  EXPECT_EQ(again->id, three);
}

TEST(StoreConcurrency, ChangeOverAFileItCannotReadFailsAndLeavesThatFile) {
  struct Case {
    const char* written_by_another;
    const char* error;
  } cases[] = {
      {R"({"schema_version": 4})", "state schema 4 is newer than supported schema 3"},
      {"{", "json: parse error…"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    auto store = Store::open(tmp / "state.json");
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->set_proxy("mine", "", ""));
    const StoreData before = store->data();
    write_file(tmp / "state.json", c.written_by_another);
    const auto result = store->set_proxy("again", "", "");
    ASSERT_FALSE(result) << c.written_by_another;
    const std::string expected = c.error;
    if (expected.ends_with("…")) {
      EXPECT_TRUE(result.error().message().starts_with(expected.substr(0, expected.size() - 3)))
          << result.error().message();
    } else {
      EXPECT_EQ(result.error().message(), expected);
    }
    EXPECT_EQ(read_file(tmp / "state.json"), c.written_by_another);
    EXPECT_EQ(store->data(), before);
  }
}

TEST(StoreConcurrency, LockHeldTooLongIsAnIoErrorAndNothingChanges) {
  TempDir tmp;
  const auto state = tmp / "state.json";
  auto store = Store::open(state, {.lock_wait = std::chrono::milliseconds(50)});
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->set_proxy("before", "", ""));
  const std::string file_before = read_file(state);
  {
    ForeignLock held(state);
    const auto result = store->set_proxy("after", "", "");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), StoreError::Kind::Io);
    EXPECT_EQ(result.error().message(),
              "io: timed out waiting for the lock " + state.string() + ".lock");
    EXPECT_EQ(store->data().prefs.http_proxy, "before");
    EXPECT_EQ(read_file(state), file_before);
    // A plain save waits for the lock as well.
    EXPECT_FALSE(store->save());
  }
  EXPECT_TRUE(store->set_proxy("after", "", ""));
}

// Writers queue for the lock. While the ones ahead save in turn, a change
// keeps waiting, however long the queue; a holder that lets no save
// through is reported the wait's length (5 s) after the last save.
TEST(StoreConcurrency, TheLockWaitRestartsWithEverySaveAhead) {
  struct Case {
    const char* why;
    int saves_ahead;
    std::chrono::milliseconds apart;  // the first save comes this late too
    bool last_lets_go;                // else the last holder keeps the lock
    std::optional<std::chrono::milliseconds> fails_after;
  } cases[] = {
      {"a stuck holder", 0, 1000ms, false, 5000ms},
      {"a queue of twelve seconds that keeps moving", 12, 1000ms, true, std::nullopt},
      {"a queue that stops moving", 3, 1000ms, false, 8000ms},
      {"saves further apart than the wait", 2, 6000ms, true, 5000ms},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const auto state = tmp / "state.json";
    ManualStoreClock clock;
    auto store = Store::open(state, {.clock = &clock});
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->set_proxy("mine", "", ""));
    auto ahead = Store::open(state);
    ASSERT_TRUE(ahead);

    std::optional<ForeignLock> held(std::in_place, state);
    int saved = 0;
    clock.during_pause = [&](std::chrono::steady_clock::duration waited) {
      if (!held || saved == c.saves_ahead || waited < c.apart * (saved + 1)) return;
      held.reset();
      ++saved;
      EXPECT_TRUE(ahead->set_proxy("ahead " + std::to_string(saved), "", ""));
      if (saved < c.saves_ahead || !c.last_lets_go) held.emplace(state);
    };
    const auto added = store->add_project(Project::make("new", tmp / "new"));

    if (c.fails_after) {
      ASSERT_FALSE(added) << c.why;
      EXPECT_EQ(added.error().message(),
                "io: timed out waiting for the lock " + state.string() + ".lock");
      EXPECT_GE(clock.waited(), *c.fails_after) << c.why;
      EXPECT_LT(clock.waited(), *c.fails_after + 50ms) << c.why << ": within a pause";
    } else {
      ASSERT_TRUE(added) << c.why << ": " << added.error().message();
      auto reopened = Store::open(state);
      ASSERT_TRUE(reopened);
      EXPECT_EQ(reopened->data().prefs.http_proxy, "ahead " + std::to_string(c.saves_ahead));
      EXPECT_EQ(reopened->data().projects.size(), 1u);
    }
  }
}

// The desktop program polls for another program's save and takes it in;
// what it derived from the records must learn of every re-read, also of the
// one a change of its own makes first.
TEST(StoreConcurrency, AReplacedFileIsNoticedAndEveryReReadCounted) {
  TempDir tmp;
  auto desktop = Store::open(tmp / "state.json");
  ASSERT_TRUE(desktop);
  EXPECT_FALSE(desktop->file_replaced()) << "no file yet";
  add_directory_project(*desktop, tmp / "mine");
  EXPECT_FALSE(desktop->file_replaced()) << "its own save";
  EXPECT_EQ(desktop->reads(), 1u);

  auto cli = Store::open(tmp / "state.json");
  ASSERT_TRUE(cli);
  const ProjectId theirs = add_directory_project(*cli, tmp / "theirs");
  EXPECT_TRUE(desktop->file_replaced());
  EXPECT_EQ(desktop->reread(), true);
  EXPECT_NE(find_project(desktop->data(), theirs), nullptr);
  EXPECT_EQ(desktop->reads(), 2u);
  EXPECT_FALSE(desktop->file_replaced());
  EXPECT_EQ(desktop->reread(), false);

  add_directory_project(*cli, tmp / "later");
  ASSERT_TRUE(desktop->set_proxy("p", "", ""));
  EXPECT_EQ(desktop->reads(), 3u) << "the change re-read first";

  std::filesystem::remove(tmp / "state.json");
  EXPECT_FALSE(desktop->file_replaced()) << "a removed file keeps memory";
}

// A file system that hands a freed inode to the next file and stamps whole
// seconds shows two versions of one size, saved within a second, as the
// same file: the stores opened with `deps` see it so, half a second after
// the stamp.
struct LookAlikeFiles {
  TempDir tmp;
  std::filesystem::path state = tmp / "state.json";
  LookAlikeFileStatus status{fixed_time()};
  ManualStoreClock clock{fixed_time() + 500ms};
  StoreDeps deps{.file_status = &status, .clock = &clock};
};

// A change must start from what the file holds all the same.
TEST(StoreConcurrency, ASameSizeVersionThatLooksUnchangedIsNotOverwritten) {
  LookAlikeFiles files;
  auto a = Store::open(files.state, files.deps);
  ASSERT_TRUE(a);
  const ProjectId q1 = add_directory_project(*a, files.tmp / "q1");
  const ProjectId q2 = add_directory_project(*a, files.tmp / "q2");
  ASSERT_TRUE(a->set_quick_base(q2, "aaaa"));

  auto b = Store::open(files.state, files.deps);
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->set_quick_base(q2, "bbbb"));
  auto c = Store::open(files.state, files.deps);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->set_quick_base(q2, "cccc"));
  ASSERT_TRUE(a->set_quick_base(q1, "dddd"));

  auto reopened = Store::open(files.state);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(find_project(reopened->data(), q2)->quick_base, "cccc");
  EXPECT_EQ(find_project(reopened->data(), q1)->quick_base, "dddd");
}

// The desktop program polls with one `stat` every frame. While the file's
// stamp is too recent to tell two versions apart, the poll compares bytes;
// once it lies well before the last look, the identity alone answers.
TEST(StoreConcurrency, APollSeesASameSizeVersionWhileItsStampIsRecent) {
  LookAlikeFiles files;
  auto desktop = Store::open(files.state, files.deps);
  ASSERT_TRUE(desktop);
  ASSERT_TRUE(desktop->set_proxy("aaaa", "", ""));
  auto cli = Store::open(files.state, files.deps);
  ASSERT_TRUE(cli);
  ASSERT_TRUE(cli->set_proxy("bbbb", "", ""));

  EXPECT_TRUE(desktop->file_replaced());
  EXPECT_EQ(desktop->reread(), true);
  EXPECT_EQ(desktop->data().prefs.http_proxy, "bbbb");
  EXPECT_FALSE(desktop->file_replaced()) << "the bytes it read";

  files.clock.set_wall(fixed_time() + 1h);
  EXPECT_FALSE(desktop->file_replaced());
  const int reads = files.status.descriptors();
  EXPECT_FALSE(desktop->file_replaced());
  EXPECT_EQ(files.status.descriptors(), reads) << "a settled stamp needs no read";
}

TEST(StoreConcurrency, LockFileIsPrivate) {
  TempDir tmp;
  const mode_t old = ::umask(0);
  auto store = Store::open(tmp / "state.json");
  ASSERT_TRUE(store && store->set_proxy("p", "", ""));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((tmp / "state.json.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(StoreConcurrency, SelectedThreadIsAChangeLikeAnyOther) {
  TempDir tmp;
  auto desktop = Store::open(tmp / "state.json");
  ASSERT_TRUE(desktop);
  const ProjectId project = add_directory_project(*desktop, tmp / "work");
  const ThreadId thread = desktop->create_directory_thread(project, tmp / "work")->id;

  auto cli = Store::open(tmp / "state.json");
  ASSERT_TRUE(cli);
  add_directory_project(*cli, tmp / "other");
  ASSERT_TRUE(desktop->set_last_selected_thread(thread));

  auto reopened = Store::open(tmp / "state.json");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->data().projects.size(), 2u);
  EXPECT_EQ(reopened->data().last_selected_thread_id, thread);
}

}  // namespace
}  // namespace morv_store
