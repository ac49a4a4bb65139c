// Files an agent may have replaced: what each kind of thing at the path
// gives a read, a first-line read and a write, and that none of them hangs
// or floods.
#include "morv_core/agent_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "morv_core/log.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_core {
namespace {

namespace fs = std::filesystem;

using morv_testing::read_file;
using morv_testing::write_file;

TEST(AgentFile, OnlyARegularFileWithinTheBoundIsReadOrWritten) {
  morv_testing::TempDir dir;
  const fs::path path = dir / "a.state";
  const fs::path victim = dir / "victim";
  struct Case {
    const char* why;
    std::function<void()> plant;
    std::optional<std::string> refuse;  // read, final link refused
    std::optional<std::string> follow;  // read, final link followed
    bool written;                       // overwrite succeeds
    bool logged;                        // a skipped read leaves a debug record
  };
  const Case cases[] = {
      {"a regular file", [&] { write_file(path, "working 1"); }, "working 1", "working 1", true,
       false},
      {"missing: skipped silently, created by a write", [] {}, std::nullopt, std::nullopt, true,
       false},
      {"a FIFO: neither open may block", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       std::nullopt, std::nullopt, false, true},
      {"a link to /dev/zero: never read without end",
       [&] { fs::create_symlink("/dev/zero", path); }, std::nullopt, std::nullopt, false, true},
      {"a link to a file: followed only on request, never written through",
       [&] {
         write_file(victim, "precious");
         fs::create_symlink(victim, path);
       },
       std::nullopt, "precious", false, true},
      {"a directory", [&] { fs::create_directory(path); }, std::nullopt, std::nullopt, false, true},
      {"longer than the bound", [&] { write_file(path, std::string(kAgentRecordLimit + 1, 'x')); },
       std::nullopt, std::nullopt, true, true},
      {"exactly the bound", [&] { write_file(path, std::string(kAgentRecordLimit, 'x')); },
       std::string(kAgentRecordLimit, 'x'), std::string(kAgentRecordLimit, 'x'), true, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(path);
    fs::remove(victim);
    c.plant();
    {
      log::LogCapture capture;
      EXPECT_EQ(read_agent_file(path, kAgentRecordLimit, FinalLink::Refuse), c.refuse) << c.why;
      EXPECT_EQ(capture.contains("skipping agent file"), c.logged) << c.why;
    }
    EXPECT_EQ(read_agent_file(path, kAgentRecordLimit, FinalLink::Follow), c.follow) << c.why;
    const auto type = fs::symlink_status(path).type();
    EXPECT_EQ(!overwrite_agent_file(path, "idle"), c.written) << c.why;
    if (c.written) {
      EXPECT_EQ(read_file(path), "idle") << c.why;
    } else {
      EXPECT_EQ(fs::symlink_status(path).type(), type) << c.why << ": left as it was";
    }
    if (fs::exists(victim)) {
      EXPECT_EQ(read_file(victim), "precious") << c.why;
    }
  }
}

TEST(AgentFile, FirstLineIsReadWithoutTheRest) {
  morv_testing::TempDir dir;
  const fs::path path = dir / "s.jsonl";
  struct Case {
    const char* why;
    std::string bytes;
    std::optional<std::string> line;
  };
  const std::string huge_rest(3 * 8192, 'y');
  const Case cases[] = {
      {"line feed ends it", "{\"a\":1}\nrest", "{\"a\":1}"},
      {"carriage return before it dropped", "{}\r\nrest", "{}"},
      {"no line feed: the whole file", "{}", "{}"},
      {"empty file", "", std::nullopt},
      {"empty first line", "\n{}", std::nullopt},
      {"a short line before a huge rest", "{}\n" + huge_rest, "{}"},
      {"a line of exactly the bound", std::string(100, 'x') + "\n", std::string(100, 'x')},
      {"a line over the bound", std::string(101, 'x') + "\n", std::nullopt},
      {"over the bound without a line feed", std::string(101, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    write_file(path, c.bytes);
    EXPECT_EQ(read_agent_file_first_line(path, 100, FinalLink::Follow), c.line) << c.why;
  }
}

TEST(AgentFile, StateRecordsCarryTheTimeOfWriting) {
  morv_testing::TempDir dir;
  EXPECT_EQ(state_record("finished", 1734270000123456789u), "finished 1734270000123456789");
  const std::uint64_t before = nanos_since_epoch_now();
  ASSERT_FALSE(write_state_record(dir / "a.state", "working"));
  const std::string text = read_file(dir / "a.state");
  ASSERT_TRUE(text.starts_with("working ")) << text;
  EXPECT_GE(std::stoull(text.substr(8)), before);
}

}  // namespace
}  // namespace morv_core
