// The logger's event filter, built from comma-separated directives of the
// form "target=level", "target" (every level of that target) or "level"
// (every target). The most specific matching directive (longest target
// prefix) decides; an event that no directive matches is dropped.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morv_core/log.hpp"

namespace morv_core::log {

struct LogDirective {
  std::string target;  // empty: every target
  // none: "off" (nothing passes)
  std::optional<Level> level;

  bool operator==(const LogDirective&) const = default;
};

// One piece, or the parse error's text.
struct DirectiveParse {
  std::optional<LogDirective> directive;
  std::string error;
};
DirectiveParse parse_log_directive(std::string_view piece);

class DirectiveFilter final : public Filter {
 public:
  // A later directive for the same target replaces an earlier one.
  void add(LogDirective directive);
  bool enabled(std::string_view target, Level level) const override;
  const std::vector<LogDirective>& directives() const { return directives_; }

 private:
  std::vector<LogDirective> directives_;
};

// The filter of a program: the pieces of `directives` (the log-filter variable's
// value), "error" when none of them parsed, then "morv=info". Each piece
// that does not parse is reported through `warn` as "ignoring `{}`: {}".
DirectiveFilter build_log_filter(std::string_view directives,
                                 const std::function<void(std::string_view)>& warn);

}  // namespace morv_core::log
