// The update chip's short texts and the failure report of each error kind.
#include "morv_update/update_status.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace morv_update {
namespace {

using S = UpdateStatus;

TEST(UpdateStatusTest, CompactLabels) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    UpdateStatus status;
    std::optional<std::string> label;
    const char* why;
  };
  const Row rows[] = {
      {S::Idle{}, std::nullopt, "idle shows no chip"},
      {S::Checking{}, "Checking for updates", ""},
      {S::UpdateAvailable{"0.3.0"}, "Update 0.3.0 available", ""},
      {S::Downloading{"0.3.0", 50, 200}, "Updating \u00b7 25%", "integer part of the percentage"},
      {S::Downloading{"0.3.0", 3, 2}, "Updating \u00b7 150%", "no upper bound of 100"},
      {S::Downloading{"0.3.0", kMax, kMax}, "Updating \u00b7 1%", "the product saturates"},
      {S::Downloading{"0.3.0", 10, 0}, "Downloading update", "a zero total is unknown"},
      {S::Downloading{"0.3.0", 10, std::nullopt}, "Downloading update", "no total"},
      {S::Verifying{"0.3.0"}, "Verifying update", ""},
      {S::InspectingBundle{"0.3.0"}, "Inspecting signed app", ""},
      {S::Staged{"0.3.0", "/u/verified/0.3.0/Morv.dmg"},
       "Update 0.3.0 verified \u00b7 ready to install", ""},
      {S::Installing{"0.3.0"}, "Installing update in background", ""},
      {S::RollbackScheduled{"0.3.0"}, "Update 0.3.0 rolled back \u00b7 applies next launch", ""},
      {S::Quarantined{"0.3.0"}, "Update 0.3.0 is quarantined", ""},
      {S::ReadyForNextLaunch{"0.3.0"}, "Updated to 0.3.0 \u00b7 applies next launch", ""},
      {S::Failed{UpdateStage::Check, false, "parse: x"}, "Update failed", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.status.compact_label(), row.label) << row.status.state_name() << ": " << row.why;
  }
}

TEST(UpdateStatusTest, FailureTakesStageAndRetryFromTheKindAlone) {
  struct Row {
    UpdateError error;
    UpdateStage stage;
    bool retryable;
    const char* message;
  };
  const Row rows[] = {
      {UpdateError::http("feed returned status 503 Service Unavailable"), UpdateStage::Download,
       true, "http: feed returned status 503 Service Unavailable"},
      {UpdateError::parse("bad"), UpdateStage::Check, false, "parse: bad"},
      // An I/O error while installing still reads "download".
      {UpdateError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       UpdateStage::Download, true, "io: No such file or directory"},
      {UpdateError::io("Application Support directory not found"), UpdateStage::Download, true,
       "io: Application Support directory not found"},
      {UpdateError::unsupported("no update asset for this architecture"), UpdateStage::Check, false,
       "unsupported update: no update asset for this architecture"},
      {UpdateError::integrity("cached artifact size mismatch"), UpdateStage::Verify, false,
       "update integrity: cached artifact size mismatch"},
      {UpdateError::authenticity("asset signature verification failed"), UpdateStage::Verify, false,
       "update authenticity: asset signature verification failed"},
      {UpdateError::install("transaction path has no parent"), UpdateStage::Install, false,
       "update install: transaction path has no parent"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UpdateStatus::failed_from(row.error),
              UpdateStatus(S::Failed{row.stage, row.retryable, row.message}))
        << row.message;
  }
}

}  // namespace
}  // namespace morv_update
