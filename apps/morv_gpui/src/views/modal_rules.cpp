#include "views/modal_rules.hpp"

#include <algorithm>
#include <cstdlib>

#include "views/text_case.hpp"

namespace morv_native {

namespace {

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t utf8_length(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The first `count` characters of UTF-8 text.
std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

}  // namespace

std::string trim_white(std::string_view text) {
  while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::vector<std::string> branch_matches(const std::vector<std::string>& options,
                                        std::string_view query) {
  const std::string prefix = unicode_lower(trim_white(query));
  std::vector<std::string> out;
  for (const std::string& option : options) {
    if (unicode_lower(option).starts_with(prefix)) out.push_back(option);
  }
  return out;
}

std::vector<std::string> step_branch_picker(BranchPicker& picker,
                                            const std::vector<std::string>& options,
                                            const BranchPickerEvents& events) {
  if (events.field_activated) {
    picker.query = picker.base;
    picker.open = true;
    picker.highlight = 0;
  }
  if (events.toggle_clicked) {
    picker.open = !picker.open;
    picker.query.clear();
    picker.highlight = 0;
  }
  std::vector<std::string> matches = branch_matches(options, picker.query);
  if (!picker.open) return matches;
  picker.highlight = matches.empty() ? 0 : std::min(picker.highlight, matches.size() - 1);
  if (events.field_focused && !matches.empty()) {
    if (events.down && picker.highlight + 1 < matches.size()) ++picker.highlight;
    if (events.up && picker.highlight > 0) --picker.highlight;
    if (events.enter) choose_branch(picker, matches[picker.highlight]);
  }
  return matches;
}

void choose_branch(BranchPicker& picker, const std::string& branch) {
  picker.base = branch;
  picker.query = branch;
  picker.open = false;
}

std::string force_remove_detail_line(std::string_view detail) {
  std::string last;
  std::size_t start = 0;
  while (start <= detail.size()) {
    std::size_t end = detail.find('\n', start);
    if (end == std::string_view::npos) end = detail.size();
    const std::string line = trim_white(detail.substr(start, end - start));
    if (!line.empty()) last = line;
    start = end + 1;
  }
  if (last.empty()) last = "Git could not remove the worktree";
  std::string_view rest = last;
  if (const std::size_t at = rest.rfind("fatal:"); at != std::string_view::npos) {
    rest = rest.substr(at + 6);
  } else {
    while (rest.starts_with("git failed ")) rest.remove_prefix(11);
  }
  std::string out = trim_white(rest);
  if (utf8_length(out) > 260) out = std::string(utf8_prefix(out, 259)) + "\u2026";
  return out;
}

bool shell_proxy_detected(const std::function<bool(const char*)>& lookup) {
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    if (lookup(name)) return true;
  }
  return false;
}

std::optional<std::string> option_like_refusal(std::string_view name, std::string_view base) {
  if (name.starts_with('-')) return "branch name must not begin with '-': " + std::string(name);
  if (base.starts_with('-')) return "base branch must not begin with '-': " + std::string(base);
  return std::nullopt;
}

}  // namespace morv_native
