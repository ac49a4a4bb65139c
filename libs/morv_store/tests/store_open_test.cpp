#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include "morv_store/store.hpp"
#include "state_format.hpp"
#include "store_test_support.hpp"

namespace morv_store {
namespace {

using namespace morv_core;
using testing::FaultyFileOps;
using testing::list_dir;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs `body` with the process umask cleared, so the modes we ask for are
// the modes we get.
template <class F>
void with_umask_zero(F body) {
  const mode_t old = ::umask(0);
  body();
  ::umask(old);
}

TEST(StoreOpen, MissingFileOpensEmptyInAPrivateDirectoryAndWritesNothing) {
  TempDir tmp;
  with_umask_zero([&] {
    const auto state = tmp / "a" / "b" / "state.json";
    auto store = Store::open(state);
    ASSERT_TRUE(store) << store.error().message();
    EXPECT_EQ(store->path(), state);
    EXPECT_TRUE(store->data().projects.empty() && store->data().threads.empty() &&
                store->data().agent_bindings.empty() && store->data().worktree_agents.empty());
    EXPECT_EQ(store->data().schema_version, 3u);
    EXPECT_EQ(store->data().prefs, AppPrefs::defaults());
    EXPECT_FALSE(store->data().last_selected_thread_id);
    EXPECT_EQ(mode_of(tmp / "a"), 0700u);
    EXPECT_EQ(mode_of(tmp / "a" / "b"), 0700u);
    EXPECT_TRUE(list_dir(tmp / "a" / "b").empty());

    // The first change creates the file, readable by its owner only.
    ASSERT_TRUE(store->set_proxy("http://user:secret@proxy:8080", "", ""));
    EXPECT_EQ(list_dir(tmp / "a" / "b"),
              (std::vector<std::string>{"state.json", "state.json.lock"}));
    EXPECT_EQ(mode_of(state), 0600u);
  });
}

TEST(StoreOpen, ExistingDirectoryModeIsLeftAlone) {
  TempDir tmp;
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  ASSERT_TRUE(Store::open(tmp / "state.json"));
  EXPECT_EQ(mode_of(tmp.path()), 0755u);
}

TEST(StoreOpen, OlderSchemasAreRewrittenAtOnce) {
  for (const char* text : {"{}", R"({"schema_version": 2})", R"({"schema_version": 0})",
                           R"({"schema_version":1,"prefs":{"pi_bin":"pi2"}})"}) {
    TempDir tmp;
    write_file(tmp / "state.json", text);
    auto store = Store::open(tmp / "state.json");
    ASSERT_TRUE(store) << text << ": " << store.error().message();
    EXPECT_EQ(store->data().schema_version, 3u);
    const std::string written = read_file(tmp / "state.json");
    EXPECT_EQ(written, *write_state_text(store->data())) << text;
    EXPECT_TRUE(written.starts_with("{\n  \"schema_version\": 3,")) << text;
    EXPECT_EQ(list_dir(tmp.path()), (std::vector<std::string>{"state.json", "state.json.lock"}));
  }
}

TEST(StoreOpen, CurrentSchemaIsNotRewritten) {
  TempDir tmp;
  const std::string text = R"({"schema_version":3,"prefs":{"pi_bin":"mine"}})";
  write_file(tmp / "state.json", text);
  auto store = Store::open(tmp / "state.json");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->data().prefs.pi_bin, "mine");
  EXPECT_EQ(read_file(tmp / "state.json"), text);
}

TEST(StoreOpen, UnreadableStateFailsAndLeavesTheFileAsItWas) {
  struct Case {
    std::string text;
    StoreError::Kind kind;
    std::string message;  // a prefix when it ends with "…"
  } cases[] = {
      {R"({"schema_version": 4, "projects": 5})", StoreError::Kind::UnsupportedSchema,
       "state schema 4 is newer than supported schema 3"},
      {R"({"schema_version": 18446744073709551615})", StoreError::Kind::UnsupportedSchema,
       "state schema 18446744073709551615 is newer than supported schema 3"},
      {R"({"schema_version": -1})", StoreError::Kind::Json,
       "json: invalid value: integer `-1`, expected u32"},
      {R"({"schema_version": null})", StoreError::Kind::Json,
       "json: invalid type: null, expected u32"},
      {R"({"projects": null})", StoreError::Kind::Json,
       "json: invalid type: null, expected a sequence"},
      // A time the store cannot hold is refused, not rewritten as another.
      {R"({"projects": [{"created_at": "9999-12-31T23:59:59Z"}]})", StoreError::Kind::Json,
       "json: input is out of range"},
      {"", StoreError::Kind::Json, "json: parse error…"},
      {"{} {}", StoreError::Kind::Json, "json: parse error…"},
      {std::string("{\"schema_version\":3}\0garbage", 28), StoreError::Kind::Json,
       "json: parse error at line 1, column 21: syntax error while parsing value - unexpected "
       "NUL byte; expected end of input"},
      {"\xEF\xBB\xBF{\"schema_version\":3}", StoreError::Kind::Json,
       "json: parse error at line 1, column 1: syntax error while parsing value - byte order "
       "mark before the value"},
      {"{\"name\": \"\xff\"}", StoreError::Kind::Io, "io: stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    write_file(tmp / "state.json", c.text);
    const auto store = Store::open(tmp / "state.json");
    ASSERT_FALSE(store) << c.text;
    EXPECT_EQ(store.error().kind(), c.kind) << c.text;
    if (c.message.ends_with("…")) {
      const std::string prefix = c.message.substr(0, c.message.size() - std::string("…").size());
      EXPECT_TRUE(store.error().message().starts_with(prefix)) << store.error().message();
    } else {
      EXPECT_EQ(store.error().message(), c.message);
    }
    EXPECT_EQ(read_file(tmp / "state.json"), c.text);
    EXPECT_EQ(list_dir(tmp.path()), std::vector<std::string>{"state.json"});
  }
}

TEST(StoreOpen, UnsupportedSchemaDebugForm) {
  EXPECT_EQ(StoreError::unsupported_schema(4, 3).debug(),
            "UnsupportedSchema { found: 4, supported: 3 }");
  EXPECT_EQ(StoreError::not_found().debug(), "NotFound");
  EXPECT_EQ(StoreError::json("x").cause(), "x");
  EXPECT_FALSE(StoreError::not_found().cause());
}

TEST(StoreOpen, DirectoryInPlaceOfTheFileIsAnIoError) {
  TempDir tmp;
  std::filesystem::create_directory(tmp / "state.json");
  const auto store = Store::open(tmp / "state.json");
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().kind(), StoreError::Kind::Io);
  EXPECT_EQ(store.error().message(), "io: Is a directory");
}

// A FIFO would block the open for ever and a device could be read without
// end: only a regular file is read.
TEST(StoreOpen, AnythingButARegularFileIsRefusedAtOnce) {
  struct Case {
    const char* why;
    void (*make)(const std::filesystem::path&);
  } cases[] = {
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"link to /dev/null",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); }},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const auto state = tmp / "state.json";
    c.make(state);
    const auto store = Store::open(state);
    ASSERT_FALSE(store) << c.why;
    EXPECT_EQ(store.error().kind(), StoreError::Kind::Io) << c.why;
    EXPECT_EQ(store.error().message(), "io: " + state.string() + " is not a regular file") << c.why;
    EXPECT_EQ(list_dir(tmp.path()), std::vector<std::string>{"state.json"}) << c.why;
  }
}

// A file that exists but cannot be examined must not open as an empty
// store: its next save would replace the user's whole state.
TEST(StoreOpen, RegressionOnlyAMissingFileCountsAsMissing) {
  TempDir tmp;
  std::filesystem::create_symlink("state.json", tmp / "state.json");  // a loop
  const auto store = Store::open(tmp / "state.json");
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().kind(), StoreError::Kind::Io);
  EXPECT_EQ(store.error().code(), std::error_code(ELOOP, std::generic_category()));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "state.json"));

  // A dangling link is a missing file.
  TempDir other;
  std::filesystem::create_symlink(other / "nowhere.json", other / "state.json");
  EXPECT_TRUE(Store::open(other / "state.json"));
}

TEST(StoreOpen, FailedMigrationSaveFailsTheOpen) {
  TempDir tmp;
  write_file(tmp / "state.json", R"({"schema_version": 2})");
  FaultyFileOps ops{FaultyFileOps::Flushes::Skipped};
  ops.fail(FaultyFileOps::Step::Write);
  const auto store = Store::open(tmp / "state.json", {.file_ops = &ops});
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().message(), "io: Input/output error");
  EXPECT_EQ(read_file(tmp / "state.json"), R"({"schema_version": 2})");
  EXPECT_EQ(list_dir(tmp.path()), (std::vector<std::string>{"state.json", "state.json.lock"}));
}

TEST(StoreOpen, DataDirectoryFollowsXdgThenHome) {
  TempDir tmp;
  const std::string home = (tmp / "home").string();
  const std::string xdg = (tmp / "xdg").string();
  struct Case {
    const char* xdg;
    std::filesystem::path expected;
  } cases[] = {
      {xdg.c_str(), tmp / "xdg" / "morv"},
      {"relative/data", tmp / "home" / ".local" / "share" / "morv"},
      {"", tmp / "home" / ".local" / "share" / "morv"},
      {nullptr, tmp / "home" / ".local" / "share" / "morv"},
  };
  ScopedEnv home_env("HOME", home.c_str());
  for (const Case& c : cases) {
    ScopedEnv xdg_env("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(Store::data_dir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(StoreOpen, EmptyHomeFallsBackToTheAccountRecord) {
  ScopedEnv home_env("HOME", "");
  ScopedEnv xdg_env("XDG_DATA_HOME", nullptr);
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(Store::data_dir(),
            std::filesystem::path(account->pw_dir) / ".local" / "share" / "morv");
}

TEST(StoreOpen, OpenDefaultUsesStateJsonInTheDataDirectory) {
  TempDir tmp;
  ScopedEnv xdg_env("XDG_DATA_HOME", tmp.path().c_str());
  auto store = Store::open_default();
  ASSERT_TRUE(store) << store.error().message();
  EXPECT_EQ(store->path(), tmp / "morv" / "state.json");
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "morv"));
}

}  // namespace
}  // namespace morv_store
