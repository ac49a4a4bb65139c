#include <gtest/gtest.h>

#include "morv_core/time.hpp"

namespace morv_core {
namespace {

TEST(TimestampText, AcceptedFormsConvertToUtc) {
  struct Case {
    const char* text;
    const char* utc;
  } cases[] = {
      {"2024-05-01T12:30:45Z", "2024-05-01T12:30:45Z"},
      {"2024-05-01t12:30:45z", "2024-05-01T12:30:45Z"},
      {"2024-05-01 12:30:45 UTC", "2024-05-01T12:30:45Z"},
      {"2024-05-01T12:30:45utc  ", "2024-05-01T12:30:45Z"},
      {"2024-05-01T14:30:45+02:00", "2024-05-01T12:30:45Z"},
      {"2024-05-01T14:30:45 +0200", "2024-05-01T12:30:45Z"},
      {"2024-05-01T14:30:45+02 00", "2024-05-01T12:30:45Z"},
      {"2024-05-01T10:00:45-02:30", "2024-05-01T12:30:45Z"},
      {"2024-05-01T01:00:00+02:00", "2024-04-30T23:00:00Z"},
      {"2024-05-01T12:30:45.5Z", "2024-05-01T12:30:45.500Z"},
      {"2024-05-01T12:30:45.000001Z", "2024-05-01T12:30:45.000001Z"},
      {"2024-05-01T12:30:45.123456789123Z", "2024-05-01T12:30:45.123456789Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
      // The first and last instants a Timestamp holds.
      {"1677-09-21T00:12:43.145224192Z", "1677-09-21T00:12:43.145224192Z"},
      {"2262-04-11T23:47:16.854775807Z", "2262-04-11T23:47:16.854775807Z"},
      // Inside the range only after the offset is applied.
      {"2262-04-12T00:47:16.854775807+01:00", "2262-04-11T23:47:16.854775807Z"},
  };
  for (const Case& c : cases) {
    const auto t = morv_core::read_rfc3339(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error();
    EXPECT_EQ(morv_core::format_rfc3339(*t), c.utc) << c.text;
  }
}

TEST(TimestampText, RefusalReasons) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "premature end of input"},
      {"2024-05-01", "premature end of input"},
      {"2024-05-01T12:30", "premature end of input"},
      {"2024-05-01T12:30:45", "premature end of input"},
      {"2024-05-01T12:30:45.", "premature end of input"},
      {"2024-05-01T12:30:45+02", "premature end of input"},
      {"2024-05-01X12:30:45Z", "input contains invalid characters"},
      {"24-05-01T12:30:45Z", "input contains invalid characters"},
      {"2024-05-01T12:30:45.xZ", "input contains invalid characters"},
      {"2024-05-01T12:30:45Q", "input contains invalid characters"},
      {"2024-05-01T12:30:45Z x", "trailing input"},
      {"2024-13-01T12:30:45Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T12:60:00Z", "input is out of range"},
      {"2024-05-01T12:30:45+24:00", "input is out of range"},
      {"2023-02-29T00:00:00Z", "no possible date and time matching input"},
      {"2024-04-31T00:00:00Z", "no possible date and time matching input"},
      // Times a Timestamp cannot hold are refused, never wrapped around.
      {"9999-12-31T23:59:59Z", "input is out of range"},
      {"0000-01-01T00:00:00Z", "input is out of range"},
      {"2262-04-11T23:47:16.854775808Z", "input is out of range"},
      {"1677-09-21T00:12:43.145224191Z", "input is out of range"},
      {"2262-04-11T23:47:16.854775807-00:01", "input is out of range"},
      {"1677-09-21T00:12:43.145224192+00:01", "input is out of range"},
  };
  for (const Case& c : cases) {
    const auto t = morv_core::read_rfc3339(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error(), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace morv_core
