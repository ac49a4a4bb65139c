// Start-up order: colour mode, log filter (warning about pieces it cannot
// use), logger, then the parse; help and usage errors end the run before
// any handler touches the state file or runs git.
#include "cli_app.hpp"

#include <cstdlib>
#include <memory>
#include <variant>

#include "error_report.hpp"
#include "morv_core/log_filter.hpp"
#include "morv_core/log_sink.hpp"
#include "parser.hpp"

namespace morv_cli {

namespace {

using morv_core::log::build_log_filter;
using morv_core::log::colours_enabled;
using morv_core::log::DirectiveFilter;
using morv_core::log::LineSink;

void install_logging(const Console& console) {
  const bool colours = colours_enabled(std::getenv("NO_COLOR"));
  const char* directives = std::getenv("MORV_LOG");
  auto filter = std::make_shared<DirectiveFilter>(build_log_filter(
      directives ? directives : "",
      [&](std::string_view warning) { console.write_err(std::string(warning) + "\n"); }));
  morv_core::log::install(std::move(filter), std::make_shared<LineSink>(stdout, colours));
}

}  // namespace

int run_cli(const CommandEntry& grammar, const std::vector<std::string>& argv,
            const Console& console) {
  install_logging(console);

  ParseOutcome outcome = parse_command_line(grammar, argv);
  if (auto* exit = std::get_if<ParseExit>(&outcome)) {
    if (exit->to_stdout) {
      console.write_out(exit->text);
    } else {
      console.write_err(exit->text);
    }
    return exit->status;
  }
  const RunCommand& run = std::get<RunCommand>(outcome);
  morv_core::Result<void> result = run.path.back()->handler(run.args, console);
  if (result) return 0;
  console.write_err(format_error_report(result.error()));
  return 1;
}

}  // namespace morv_cli
