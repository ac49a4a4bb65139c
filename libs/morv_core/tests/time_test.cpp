#include "morv_core/time.hpp"

#include <gtest/gtest.h>

namespace morv_core {
namespace {

using namespace std::chrono;

Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s, long long ns = 0) {
  return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns};
}

TEST(FormatRfc3339, ShortestExactFraction) {
  EXPECT_EQ(format_rfc3339(at(2024, 5, 1, 12, 30, 45)), "2024-05-01T12:30:45Z");
  EXPECT_EQ(format_rfc3339(at(2024, 5, 1, 12, 30, 45, 120'000'000)), "2024-05-01T12:30:45.120Z");
  EXPECT_EQ(format_rfc3339(at(2024, 5, 1, 12, 30, 45, 1'000)), "2024-05-01T12:30:45.000001Z");
  EXPECT_EQ(format_rfc3339(at(2001, 1, 2, 3, 4, 5, 7)), "2001-01-02T03:04:05.000000007Z");
}

TEST(ParseRfc3339, AcceptsTheRelaxations) {
  const Timestamp noon = at(2024, 5, 1, 12, 0, 0);
  struct Case {
    const char* text;
    Timestamp expected;
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00Z", noon},
      {"2024-05-01t12:00:00z", noon},
      {"2024-05-01 12:00:00Z", noon},
      {"2024-05-01T12:00:00 UTC", noon},
      {"2024-05-01T12:00:00utc  ", noon},
      {"2024-05-01T14:00:00+02:00", noon},
      {"2024-05-01T14:00:00+0200", noon},
      {"2024-05-01T14:00:00 +02 00", noon},
      {"2024-05-01T10:30:00-01:30", noon},
      {"2024-05-01T12:00:00.5Z", noon + milliseconds{500}},
      {"2024-05-01T12:00:00.123456789Z", noon + nanoseconds{123456789}},
  };
  for (const Case& c : cases) {
    const auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(*t, c.expected) << c.text;
  }
}

TEST(ParseRfc3339, RejectsWhatIsNotADateTime) {
  for (const char* text : {"", "2024-05-01", "2024-05-01T12:00:00", "2024-13-01T00:00:00Z",
                           "2024-02-30T00:00:00Z", "2024-05-01T24:00:00Z", " 2024-05-01T12:00:00Z",
                           "2024-05-01T12:00:00.Z", "2024-05-01T12:00:00Zx", "2024-5-01T12:00:00Z"})
    EXPECT_FALSE(parse_rfc3339(text)) << text;
}

TEST(Rfc3339, RoundTrips) {
  const Timestamp t = at(2031, 12, 31, 23, 59, 59, 999'999'999);
  EXPECT_EQ(parse_rfc3339(format_rfc3339(t)), t);
}

}  // namespace
}  // namespace morv_core
