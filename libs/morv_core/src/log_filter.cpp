// Directive parsing. Level names are case-insensitive; the numbers 0 to 5
// stand for off, error, warn, info, debug and trace.
#include "morv_core/log_filter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "morv_core/utf8.hpp"

namespace morv_core::log {

namespace {

constexpr std::string_view kLevelError =
    "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", "
    "\"debug\", \"trace\", or a number 0-5";

struct LevelParse {
  bool ok = false;
  std::optional<Level> level;  // none with ok: "off"
};

LevelParse parse_level(std::string_view text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "off" || lower == "0") return {true, std::nullopt};
  if (lower == "error" || lower == "1") return {true, Level::Error};
  if (lower == "warn" || lower == "2") return {true, Level::Warn};
  if (lower == "info" || lower == "3") return {true, Level::Info};
  if (lower == "debug" || lower == "4") return {true, Level::Debug};
  if (lower == "trace" || lower == "5") return {true, Level::Trace};
  return {};
}

bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  return std::none_of(target.begin(), target.end(), [](char c) {
    return c == '[' || c == ']' || c == '{' || c == '}' || c == '=' || c == '"' ||
           std::isspace(static_cast<unsigned char>(c));
  });
}

}  // namespace

DirectiveParse parse_log_directive(std::string_view piece) {
  auto eq = piece.find('=');
  if (eq == std::string_view::npos) {
    if (LevelParse l = parse_level(piece); l.ok) return {LogDirective{"", l.level}, {}};
    if (!valid_target(piece)) return {std::nullopt, "invalid filter directive"};
    return {LogDirective{std::string(piece), Level::Trace}, {}};
  }
  std::string_view target = piece.substr(0, eq);
  std::string_view level = piece.substr(eq + 1);
  if (!valid_target(target) || level.find('=') != std::string_view::npos) {
    return {std::nullopt, "invalid filter directive"};
  }
  LevelParse l = parse_level(level);
  if (!l.ok) return {std::nullopt, std::string(kLevelError)};
  return {LogDirective{std::string(target), l.level}, {}};
}

void DirectiveFilter::add(LogDirective directive) {
  auto same = std::find_if(directives_.begin(), directives_.end(),
                           [&](const LogDirective& d) { return d.target == directive.target; });
  if (same != directives_.end()) {
    *same = std::move(directive);
  } else {
    directives_.push_back(std::move(directive));
  }
}

bool DirectiveFilter::enabled(std::string_view target, Level level) const {
  const LogDirective* best = nullptr;
  for (const LogDirective& d : directives_) {
    if (!target.starts_with(d.target)) continue;
    if (best == nullptr || d.target.size() > best->target.size()) best = &d;
  }
  if (best == nullptr || !best->level) return false;
  return static_cast<int>(level) >= static_cast<int>(*best->level);
}

DirectiveFilter build_log_filter(std::string_view directives,
                                 const std::function<void(std::string_view)>& warn) {
  DirectiveFilter filter;
  bool any = false;
  std::size_t start = 0;
  while (start <= directives.size()) {
    std::size_t comma = directives.find(',', start);
    if (comma == std::string_view::npos) comma = directives.size();
    std::string_view piece = directives.substr(start, comma - start);
    start = comma + 1;
    if (piece.empty()) continue;
    DirectiveParse parsed = parse_log_directive(piece);
    if (!parsed.directive) {
      warn(fmt::format("ignoring `{}`: {}", morv_core::utf8_lossy(piece), parsed.error));
      continue;
    }
    filter.add(std::move(*parsed.directive));
    any = true;
  }
  if (!any) filter.add(LogDirective{"", Level::Error});
  filter.add(LogDirective{"morv", Level::Info});
  return filter;
}

}  // namespace morv_core::log
