// The desktop program polls `file_replaced` every frame. While the state
// file's watch reports nothing and the file's identity has settled, the
// poll asks the file system nothing but once a second; whatever the watch
// reports, the file decides. And the real watch sees another program's save.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "morv_store/store.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace std::chrono_literals;
using testing::ManualStoreClock;
using testing::TempDir;

// Counts the looks at the file by its path, the poll's one `stat`.
class CountingFileStatus final : public FileStatusReader {
 public:
  int stat_path(const std::filesystem::path& path, struct stat& status) override {
    ++paths;
    return real_file_status().stat_path(path, status);
  }
  int stat_descriptor(int fd, struct stat& status) override {
    return real_file_status().stat_descriptor(fd, status);
  }
  int paths = 0;
};

// A watch that reports what the test says, once; or no watch at all.
class ScriptedWatcher final : public FileWatcher {
 public:
  explicit ScriptedWatcher(bool gives_watch) : gives_watch_(gives_watch) {}

  std::unique_ptr<FileWatch> watch(const std::filesystem::path&) override {
    ++made;
    if (!gives_watch_) return nullptr;
    return std::make_unique<Watch>(*this);
  }
  bool pending = false;  // reported by the next `maybe_changed`, then cleared
  int made = 0;

 private:
  class Watch final : public FileWatch {
   public:
    explicit Watch(ScriptedWatcher& owner) : owner_(owner) {}
    bool maybe_changed() override { return std::exchange(owner_.pending, false); }

   private:
    ScriptedWatcher& owner_;
  };
  bool gives_watch_;
};

struct PolledStore {
  explicit PolledStore(bool gives_watch) : watcher(gives_watch) {
    // A file whose stamp lies well before the clock's "now": its identity
    // proves it unchanged.
    auto writer = Store::open(path);
    EXPECT_TRUE(writer && writer->set_proxy("first", "", ""));
    clock.set_wall(std::chrono::system_clock::now() + 1h);
    auto opened = Store::open(path, deps);
    EXPECT_TRUE(opened);
    store.emplace(std::move(*opened));
  }

  TempDir tmp;
  std::filesystem::path path = tmp / "state.json";
  CountingFileStatus status;
  ManualStoreClock clock;
  ScriptedWatcher watcher;
  StoreDeps deps{.file_status = &status, .file_watcher = &watcher, .clock = &clock};
  std::optional<Store> store;
};

TEST(StoreWatch, APollLooksAtTheFileOnlyWhenItsWatchReportsOrOnceASecond) {
  PolledStore polled(/*gives_watch=*/true);
  Store& store = *polled.store;
  EXPECT_FALSE(store.file_replaced());
  EXPECT_EQ(polled.watcher.made, 1) << "made by the first poll";
  EXPECT_EQ(polled.status.paths, 1) << "which looks";

  for (int i = 0; i < 5; ++i) EXPECT_FALSE(store.file_replaced());
  EXPECT_EQ(polled.status.paths, 1) << "nothing reported, a settled identity";

  polled.watcher.pending = true;
  EXPECT_FALSE(store.file_replaced()) << "a report of something that changed nothing";
  EXPECT_EQ(polled.status.paths, 2);

  polled.clock.pause(1001ms);
  EXPECT_FALSE(store.file_replaced());
  EXPECT_EQ(polled.status.paths, 3) << "a second on, it looks whatever the watch says";
  EXPECT_EQ(polled.watcher.made, 1);
}

TEST(StoreWatch, AReplacedFileStaysReplacedUntilItIsRead) {
  PolledStore polled(/*gives_watch=*/true);
  Store& store = *polled.store;
  EXPECT_FALSE(store.file_replaced());
  auto other = Store::open(polled.path);
  ASSERT_TRUE(other && other->set_proxy("second", "", ""));
  polled.watcher.pending = true;
  EXPECT_TRUE(store.file_replaced());
  EXPECT_TRUE(store.file_replaced()) << "its report was taken, but the file was not read";
  EXPECT_EQ(store.reread(), true);
  EXPECT_EQ(store.data().prefs.http_proxy, "second");
}

TEST(StoreWatch, WithoutAWatchEveryPollLooks) {
  PolledStore polled(/*gives_watch=*/false);
  Store& store = *polled.store;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(store.file_replaced());
  EXPECT_EQ(polled.status.paths, 3);
  EXPECT_EQ(polled.watcher.made, 1) << "asked for once";
}

// With the real watch and clock: another program's save is seen at the
// next poll, an idle file is not looked at.
TEST(StoreWatch, TheRealWatchReportsAnotherProgramsSave) {
  TempDir tmp;
  const std::filesystem::path path = tmp / "state.json";
  auto writer = Store::open(path);
  ASSERT_TRUE(writer && writer->set_proxy("first", "", ""));
  CountingFileStatus status;
  auto desktop = Store::open(path, StoreDeps{.file_status = &status});
  ASSERT_TRUE(desktop);
  EXPECT_FALSE(desktop->file_replaced());

  ASSERT_TRUE(writer->set_proxy("second", "", ""));
  const int before = status.paths;
  EXPECT_TRUE(desktop->file_replaced());
  EXPECT_GT(status.paths, before) << "the report made it look";
  EXPECT_EQ(desktop->reread(), true);
  EXPECT_EQ(desktop->data().prefs.http_proxy, "second");
}

}  // namespace
}  // namespace morv_store
