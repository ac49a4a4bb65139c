// When a file's identity may vouch for its content: only when its stamp
// lies at least a tick of the file system's clock before the last look.
#include "morv_store/file_identity.hpp"

#include <gtest/gtest.h>

namespace morv_store {
namespace {

using namespace std::chrono_literals;

TEST(FileIdentity, SettlesOnlyATickAfterItsStamp) {
  const auto looked_at = std::chrono::system_clock::time_point(1'700'000'010s);
  struct Case {
    const char* why;
    timespec modified;
    bool settled;
  } cases[] = {
      {"whole seconds, 2 s before: a two-second tick may not have passed",
       {1'700'000'008, 0},
       false},
      {"whole seconds, 4 s before", {1'700'000'006, 0}, true},
      {"nanoseconds, 50 ms before: within a few clock ticks", {1'700'000'009, 950'000'000}, false},
      {"nanoseconds, 200 ms before", {1'700'000'009, 800'000'000}, true},
      {"stamped after the look (a clock set back)", {1'700'000'011, 500'000'000}, false},
  };
  for (const Case& c : cases) {
    FileIdentity identity;
    identity.modified = c.modified;
    EXPECT_EQ(identity.settled_before(looked_at), c.settled) << c.why;
  }
}

}  // namespace
}  // namespace morv_store
