// The status file: its exact layout, what its reader accepts and refuses,
// and that a failed save leaves the previous file alone.
#include "morv_update/status_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "morv_testing/faulty_file_ops.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/status_channel.hpp"

namespace morv_update {
namespace {

using S = UpdateStatus;

using morv_testing::read_file;

TEST(StatusFileTest, GoldenLayouts) {
  struct Row {
    UpdateStatus status;
    const char* text;
  };
  const Row rows[] = {
      {S::Idle{}, "{\n  \"state\": \"idle\"\n}"},
      {S::Downloading{"0.3.0", 1024, std::nullopt},
       "{\n  \"state\": \"downloading\",\n  \"version\": \"0.3.0\",\n  \"downloaded\": 1024,\n"
       "  \"total\": null\n}"},
      {S::Staged{"0.3.0-beta.1", "/u/verified/0.3.0-beta.1/Morv.dmg"},
       "{\n  \"state\": \"staged\",\n  \"version\": \"0.3.0-beta.1\",\n"
       "  \"path\": \"/u/verified/0.3.0-beta.1/Morv.dmg\"\n}"},
      {UpdateStatus::failed_from(
           UpdateError::unsupported("feed schema 2 is newer than supported schema 1")),
       "{\n  \"state\": \"failed\",\n  \"stage\": \"check\",\n  \"retryable\": false,\n"
       "  \"message\": \"unsupported update: feed schema 2 is newer than supported schema 1\"\n}"},
  };
  for (const Row& row : rows) {
    auto text = status_to_json(row.status);
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(*text, row.text);
  }
}

TEST(StatusFileTest, EveryVariantSurvivesTheFile) {
  morv_testing::TempDir dir;
  const UpdateStatus statuses[] = {
      S::Idle{},
      S::Checking{},
      S::UpdateAvailable{"0.3.0"},
      S::Downloading{"0.3.0", 7, 9},
      S::Verifying{"0.3.0"},
      S::InspectingBundle{"0.3.0"},
      S::Staged{"0.3.0+build.5", dir / "verified/0.3.0+build.5/Morv.dmg"},
      S::Installing{"0.3.0"},
      S::RollbackScheduled{"0.3.0"},
      S::Quarantined{"0.3.0"},
      S::ReadyForNextLaunch{"0.3.0"},
      S::Failed{UpdateStage::Install, false, "update install: \"quoted\" \u00e9\n"},
  };
  for (const UpdateStatus& status : statuses) {
    ASSERT_TRUE(persist_status(dir.path(), status)) << status.state_name();
    auto loaded = load_persisted_status(dir.path());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(*loaded, std::optional<UpdateStatus>(status)) << status.state_name();
  }
  EXPECT_FALSE(std::filesystem::exists(
      dir / ("transactions/.current.json.tmp-" + std::to_string(::getpid()))));
  EXPECT_FALSE(read_file(dir / "transactions/current.json").ends_with('\n'));
}

TEST(StatusFileTest, ReaderAcceptsTheseForms) {
  struct Row {
    const char* text;
    UpdateStatus status;
    const char* why;
  };
  const Row rows[] = {
      {R"({"state":"downloading","version":"0.3.0","downloaded":5})",
       S::Downloading{"0.3.0", 5, std::nullopt}, "total may be absent"},
      {R"({"state":"downloading","version":"0.3.0","downloaded":5,"total":null})",
       S::Downloading{"0.3.0", 5, std::nullopt}, "or null"},
      {R"({"version":"0.3.0","state":"quarantined","extra":[1,{"a":2}]})", S::Quarantined{"0.3.0"},
       "keys a variant lacks are ignored, in any order"},
      {" \n{\"state\":\"idle\"}\r\n\t", S::Idle{}, "white space around the object"},
  };
  for (const Row& row : rows) {
    auto status = status_from_json(row.text);
    ASSERT_TRUE(status) << row.why << ": " << status.error().message();
    EXPECT_EQ(*status, row.status) << row.why;
  }
}

TEST(StatusFileTest, ReaderRefusalsNameTheFaultAndItsPosition) {
  struct Row {
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {"{\n  \"state\": \"sleeping\"\n}",
       "parse: unknown variant `sleeping`, expected one of `idle`, `checking`, `update_available`, "
       "`downloading`, `verifying`, `inspecting_bundle`, `staged`, `installing`, "
       "`rollback_scheduled`, `quarantined`, `ready_for_next_launch`, `failed` at line 2 column "
       "12"},
      {"{\"version\": \"0.3.0\"}", "parse: missing field `state` at line 1 column 20"},
      {"{\"state\": \"staged\", \"version\": \"0.3.0\"}",
       "parse: missing field `path` at line 1 column 39"},
      {"{\"state\": \"downloading\", \"version\": \"0.3.0\", \"downloaded\": -1}",
       "parse: invalid value: integer `-1`, expected u64 at line 1 column 60"},
      {"{\"state\": \"failed\", \"stage\": \"later\", \"retryable\": true, \"message\": \"m\"}",
       "parse: unknown variant `later`, expected one of `check`, `download`, `verify`, `install` "
       "at "
       "line 1 column 30"},
      {"{\"state\": \"idle\"} {}", "parse: trailing characters at line 1 column 19"},
      {"{\"state\": \"idle\", \"state\": \"checking\"}",
       "parse: duplicate field `state` at line 1 column 19"},
      {"", "parse: EOF while parsing a value at line 1 column 1"},
      {"[\"idle\"]",
       "parse: invalid type: sequence, expected internally tagged enum UpdateStatus at line 1 "
       "column 1"},
  };
  for (const Row& row : rows) {
    auto status = status_from_json(row.text);
    ASSERT_FALSE(status) << row.text;
    EXPECT_EQ(status.error().message(), row.message);
  }
}

TEST(StatusFileTest, MissingFileIsNoStatusAndUnreadableIsIo) {
  morv_testing::TempDir dir;
  auto none = load_persisted_status(dir.path());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  std::filesystem::create_directories(dir / "transactions/current.json");
  auto unreadable = load_persisted_status(dir.path());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind(), UpdateError::Kind::Io);
}

TEST(StatusFileTest, FailedRenameKeepsTheOldFileAndSendsNothing) {
  morv_testing::TempDir dir;
  ASSERT_TRUE(persist_status(dir.path(), S::Checking{}));
  const std::string before = read_file(dir / "transactions/current.json");

  morv_testing::FaultyFileOps ops;
  ops.fail(morv_testing::FaultyFileOps::Step::Rename, EXDEV);
  auto saved = persist_status(dir.path(), S::UpdateAvailable{"0.3.0"}, ops);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(), "io: Invalid cross-device link");
  EXPECT_EQ(read_file(dir / "transactions/current.json"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "transactions"),
                          std::filesystem::directory_iterator()),
            1);

  // Through emit_status: a save that fails sends nothing.
  auto [sender, receiver] = make_status_channel();
  std::filesystem::remove_all(dir / "transactions");
  std::ofstream(dir / "transactions") << "a file where the directory belongs";
  ASSERT_FALSE(emit_status(dir.path(), S::Checking{}, sender));
  EXPECT_FALSE(receiver.try_receive());
}

TEST(StatusFileTest, EmitSavesThenSendsAndToleratesAGoneReceiver) {
  morv_testing::TempDir dir;
  int wakes = 0;
  auto [sender, receiver] = make_status_channel([&] { ++wakes; });
  ASSERT_TRUE(emit_status(dir.path(), S::Checking{}, sender));
  ASSERT_TRUE(emit_failure(dir.path(), UpdateError::install("x"), sender));
  EXPECT_EQ(receiver.try_receive(), std::optional<UpdateStatus>(S::Checking{}));
  EXPECT_EQ(receiver.try_receive(), std::optional<UpdateStatus>(S::Failed{
                                        UpdateStage::Install, false, "update install: x"}));
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  EXPECT_EQ(wakes, 2);

  { auto gone = std::move(receiver); }
  EXPECT_TRUE(emit_status(dir.path(), S::Idle{}, sender));
  EXPECT_EQ(load_persisted_status(dir.path()).value(), std::optional<UpdateStatus>(S::Idle{}));
}

}  // namespace
}  // namespace morv_update
