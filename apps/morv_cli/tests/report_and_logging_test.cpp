// The error report layout, the log filter directives and the exit-status
// texts of a child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_report.hpp"
#include "morv_core/log_filter.hpp"
#include "morv_core/log_sink.hpp"

namespace morv_cli {
namespace {

using morv_core::Error;
using morv_core::log::Level;
using namespace morv_core::log;

Error chain(std::vector<std::string> innermost_first) {
  Error e(innermost_first.front());
  for (std::size_t i = 1; i < innermost_first.size(); ++i)
    e = std::move(e).context(innermost_first[i]);
  return e;
}

TEST(ErrorReport, LayoutByNumberOfCauses) {
  struct Case {
    const char* why;
    Error error;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"no cause: one line", Error("project not found: app"), "Error: project not found: app\n"},
      {"one cause indented by four",
       chain({"No such file or directory", "open project directory ./nope"}),
       "Error: open project directory ./nope\n\nCaused by:\n    No such file or directory\n"},
      {"several causes numbered from 0",
       chain({"Permission denied", "io: Permission denied", "saving state"}),
       "Error: saving state\n\nCaused by:\n    0: io: Permission denied\n    1: Permission "
       "denied\n"},
      {"multi-line single cause continues with four spaces", chain({"line one\nline two", "outer"}),
       "Error: outer\n\nCaused by:\n    line one\n    line two\n"},
      {"multi-line numbered cause continues with seven spaces", chain({"inner", "a\nb", "outer"}),
       "Error: outer\n\nCaused by:\n    0: a\n       b\n    1: inner\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_error_report(c.error), c.report) << c.why;
}

TEST(LogDirectives, ParseTable) {
  struct Case {
    std::string piece;
    std::optional<LogDirective> directive;  // none: a parse error
  };
  const std::vector<Case> cases = {
      {"debug", LogDirective{"", Level::Debug}},
      {"WARN", LogDirective{"", Level::Warn}},
      {"3", LogDirective{"", Level::Info}},
      {"off", LogDirective{"", std::nullopt}},
      {"morv_git", LogDirective{"morv_git", Level::Trace}},
      {"morv_store=trace", LogDirective{"morv_store", Level::Trace}},
      {"alpha=Error", LogDirective{"alpha", Level::Error}},
      {"morv=loud", std::nullopt},
      {"a=b=c", std::nullopt},
      {"=info", std::nullopt},
      {"morv=", std::nullopt},
      {"x[span]", std::nullopt},
  };
  for (const Case& c : cases) {
    DirectiveParse parsed = parse_log_directive(c.piece);
    EXPECT_EQ(parsed.directive, c.directive) << c.piece;
    EXPECT_EQ(parsed.error.empty(), c.directive.has_value()) << c.piece;
  }
}

struct Built {
  DirectiveFilter filter;
  std::vector<std::string> warnings;
};

Built build(std::string_view directives) {
  std::vector<std::string> warnings;
  DirectiveFilter f =
      build_log_filter(directives, [&](std::string_view w) { warnings.emplace_back(w); });
  return {std::move(f), std::move(warnings)};
}

TEST(LogFilter, DefaultsAndTheFixedMorvDirective) {
  struct Case {
    const char* why;
    std::string directives;
    std::string target;
    Level level;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"unset: our info passes", "", "morv_store", Level::Info, true},
      {"unset: our debug is dropped", "", "morv_store", Level::Debug, false},
      {"unset: others only at error", "", "alpha", Level::Warn, false},
      {"unset: others at error", "", "alpha", Level::Error, true},
      {"a level directive serves other targets", "debug", "alpha", Level::Debug, true},
      {"morv=info is more specific than a bare level", "trace", "morv_git", Level::Debug, false},
      {"a longer target wins over morv=info", "morv_git=debug", "morv_git", Level::Debug, true},
      {"the fixed directive replaces the same target", "morv=trace", "morv_git", Level::Debug,
       false},
      {"target directives alone leave others off", "alpha=info", "beta", Level::Error, false},
      {"only bad pieces fall back to error", "nope=loud", "beta", Level::Error, true},
      {"empty pieces are skipped", ",,debug,", "beta", Level::Debug, true},
      {"off silences a target", "alpha=off", "alpha", Level::Error, false},
  };
  for (const Case& c : cases) {
    Built b = build(c.directives);
    EXPECT_EQ(b.filter.enabled(c.target, c.level), c.enabled) << c.why;
  }
}

TEST(LogFilter, WarnsOncePerUnparsablePiece) {
  Built b = build("info,morv=loud,,a=b=c");
  EXPECT_THAT(b.warnings,
              ::testing::ElementsAre(
                  ::testing::StartsWith("ignoring `morv=loud`: error parsing level filter"),
                  "ignoring `a=b=c`: invalid filter directive"));
}

TEST(LogSink, LevelLabelsAndColourMode) {
  morv_core::log::Record info{
      Level::Info, "morv_store", "add project", {{"name", "app"}, {"path", "/r/app"}}};
  EXPECT_EQ(format_log_body(info, false), " INFO morv_store: add project name=app path=/r/app");
  EXPECT_THAT(format_log_body(info, true), ::testing::HasSubstr("\x1b["));
  morv_core::log::Record warn{Level::Warn, "t", "m", {}};
  EXPECT_EQ(format_log_body(warn, false), " WARN t: m");

  EXPECT_TRUE(colours_enabled(nullptr));
  EXPECT_TRUE(colours_enabled(""));
  EXPECT_TRUE(colours_enabled("\xff")) << "a value that is not UTF-8 counts as unset";
  EXPECT_FALSE(colours_enabled("1"));
}

}  // namespace
}  // namespace morv_cli
