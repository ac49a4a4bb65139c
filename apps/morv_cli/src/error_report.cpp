// One cause is indented by four spaces; several are numbered from 0 in a
// five-column field. Continuation lines of a multi-line cause line up with
// its first line.
#include "error_report.hpp"

#include <fmt/format.h>

namespace morv_cli {

namespace {
std::string indent_continuations(std::string_view text, std::string_view indent) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}
}  // namespace

std::string format_error_report(const morv_core::Error& error) {
  const std::vector<std::string> chain = error.chain();
  std::string out = "Error: " + chain.front() + "\n";
  if (chain.size() == 1) return out;
  out += "\nCaused by:\n";
  if (chain.size() == 2) {
    out += "    " + indent_continuations(chain[1], "    ") + "\n";
    return out;
  }
  for (std::size_t i = 1; i < chain.size(); ++i) {
    out += fmt::format("{:>5}: {}\n", i - 1, indent_continuations(chain[i], "       "));
  }
  return out;
}

}  // namespace morv_cli
