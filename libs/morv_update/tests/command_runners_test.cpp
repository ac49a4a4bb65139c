// The three command runners on small shell programs: what each returns and
// the exact failure texts.
#include "morv_update/command_runners.hpp"

#include <gtest/gtest.h>

namespace morv_update {
namespace {

ToolCommand sh(const std::string& script) { return {"/bin/sh", {"-c", script}}; }

TEST(CommandRunnersTest, CommandStdout) {
  struct Row {
    std::string script;
    std::string result;  // the value, or the error's display text
    bool ok;
  };
  const Row rows[] = {
      {"printf '  14.5\\n'; echo noise >&2", "14.5", true},
      {"printf 'x\\n'; echo why >&2; exit 3", "update authenticity: read macOS version failed",
       false},
      {"kill -9 $$", "update authenticity: read macOS version failed", false},
      {"printf 'ab\\303'",
       "update integrity: read macOS version returned invalid UTF-8: incomplete utf-8 byte "
       "sequence from index 2",
       false},
      {"printf 'a\\377b'",
       "update integrity: read macOS version returned invalid UTF-8: invalid utf-8 sequence of 1 "
       "bytes from index 1",
       false},
  };
  for (const Row& row : rows) {
    auto out = command_stdout(sh(row.script), "read macOS version");
    ASSERT_EQ(out.has_value(), row.ok) << row.script;
    EXPECT_EQ(row.ok ? *out : out.error().message(), row.result) << row.script;
  }
}

TEST(CommandRunnersTest, CheckedCommand) {
  struct Row {
    std::string script;
    const char* message;  // null: success
  };
  const Row rows[] = {
      {"echo fine; echo chatter >&2", nullptr},
      {"echo '  image not recognized \n' >&2; exit 1",
       "update authenticity: verify disk image failed: image not recognized"},
      {"printf ' \\n\\t' >&2; exit 1", "update authenticity: verify disk image failed"},
      {"printf 'bad \\377 byte' >&2; exit 2",
       "update authenticity: verify disk image failed: bad \xef\xbf\xbd byte"},
  };
  for (const Row& row : rows) {
    auto ran = checked_command(sh(row.script), "verify disk image");
    if (!row.message) {
      EXPECT_TRUE(ran) << row.script;
      continue;
    }
    ASSERT_FALSE(ran) << row.script;
    EXPECT_EQ(ran.error().message(), row.message);
  }
}

TEST(CommandRunnersTest, CombinedOutputAndStartFailures) {
  EXPECT_EQ(command_combined_output(sh("printf 'out '; printf ' err\\n' >&2")).value(),
            "out \n err\n");
  EXPECT_EQ(command_combined_output(sh("exit 1")).error().message(),
            "update authenticity: inspect application code signature failed");

  const ToolCommand missing{"/nonexistent/tool", {}};
  EXPECT_EQ(command_stdout(missing, "x").error().message(), "io: No such file or directory");
  EXPECT_EQ(checked_command(missing, "x").error().kind(), UpdateError::Kind::Io);
  EXPECT_EQ(command_combined_output(missing).error().kind(), UpdateError::Kind::Io);

  // Standard input is empty: a tool that reads it sees end of file at once.
  EXPECT_EQ(command_stdout(sh("cat; echo done"), "x").value(), "done");
}

TEST(CommandRunnersTest, Utf8ErrorDescriptions) {
  struct Row {
    std::string bytes;
    const char* description;
  };
  const Row rows[] = {
      {"plain \xc3\xa9 text", ""},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xe0\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xe1\x80\x41", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xf0\x9f\x98", "incomplete utf-8 byte sequence from index 0"},
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Row& row : rows) EXPECT_EQ(utf8_error_description(row.bytes), row.description);
}

}  // namespace
}  // namespace morv_update
