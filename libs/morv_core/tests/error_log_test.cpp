#include <gtest/gtest.h>

#include "morv_core/error.hpp"
#include "morv_core/log.hpp"

namespace morv_core {
namespace {

struct LibError {
  std::string message() const { return "git failed (1): fatal"; }
};

TEST(Error, ContextChainOutermostFirst) {
  const Error inner = Error::from(LibError{});
  const Error outer = inner.context("create worktree").context("Create failed");
  EXPECT_EQ(outer.message(), "Create failed");
  EXPECT_EQ(outer.chain(), (std::vector<std::string>{"Create failed", "create worktree",
                                                     "git failed (1): fatal"}));
  EXPECT_EQ(inner.message(), "git failed (1): fatal");  // the original is untouched
}

TEST(Log, CaptureRecordsFieldsAndFilterOnlyGatesTheSink) {
  struct CountingSink : log::Sink {
    int count = 0;
    void write(const log::Record&) override { ++count; }
  };
  struct WarnOnly : log::Filter {
    bool enabled(std::string_view, log::Level level) const override {
      return level >= log::Level::Warn;
    }
  };
  auto sink = std::make_shared<CountingSink>();
  log::install(std::make_shared<WarnOnly>(), sink);
  log::LogCapture capture;
  log::info("morv_store", "add project", {{"name", "demo"}, {"path", "/r"}});
  log::warn("morv_runtime", "restore failed");
  log::install(nullptr, nullptr);

  EXPECT_EQ(sink->count, 1);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(log::format_line(records[0]), "INFO morv_store: add project name=demo path=/r");
  EXPECT_TRUE(capture.contains("restore failed"));
}

}  // namespace
}  // namespace morv_core
