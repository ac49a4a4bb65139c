#include "platform/compiler_pages.hpp"

#include <charconv>
#include <string>
#include <utility>

#include "morv_core/log.hpp"

namespace morv_native {
namespace {

std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// Splits off the next word of `line`, skipping the spaces before it.
std::string_view next_word(std::string_view& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  const std::size_t end = line.find(' ');
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return word;
}

bool parse_hex(std::string_view text, std::uintptr_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc{} && end == text.data() + text.size();
}

// A mapping's header: "begin-end perms offset device inode [path]".
struct Header {
  MappedRange range;
  bool writable = false;
  std::string_view path;
};

std::optional<Header> parse_header(std::string_view line) {
  Header header;
  const std::string_view span = next_word(line);
  const std::size_t dash = span.find('-');
  if (dash == std::string_view::npos || !parse_hex(span.substr(0, dash), header.range.begin) ||
      !parse_hex(span.substr(dash + 1), header.range.end))
    return std::nullopt;
  header.writable = next_word(line).find('w') != std::string_view::npos;
  for (int i = 0; i < 3; ++i) next_word(line);  // offset, device, inode
  const std::size_t start = line.find_first_not_of(' ');
  if (start != std::string_view::npos) header.path = line.substr(start);
  return header;
}

// The kB of a field line "Name:   123 kB" named `name`.
std::optional<std::size_t> field_kb(std::string_view line, std::string_view name) {
  if (!line.starts_with(name) || line.substr(name.size(), 1) != ":") return std::nullopt;
  line.remove_prefix(name.size() + 1);
  const std::string_view number = next_word(line);
  std::size_t kb = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), kb);
  if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return kb;
}

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<MappedRange> unmodified_file_mappings(std::string_view smaps,
                                                  std::string_view file_prefix) {
  std::vector<MappedRange> found;
  // The mapping being read, while it may still qualify; its fields follow
  // its header, and any anonymous or swapped page rules it out.
  std::optional<MappedRange> current;
  bool written = false;
  const auto finish = [&] {
    if (current && !written) found.push_back(*current);
    current.reset();
  };
  while (!smaps.empty()) {
    const std::string_view line = next_line(smaps);
    if (line.empty()) continue;
    // Field names start with a capital; headers with an address.
    if (line[0] >= 'A' && line[0] <= 'Z') {
      if (!current) continue;
      if (const auto rss = field_kb(line, "Rss")) current->resident_kb = *rss;
      const auto anonymous = field_kb(line, "Anonymous");
      const auto swap = field_kb(line, "Swap");
      if ((anonymous && *anonymous != 0) || (swap && *swap != 0)) written = true;
      continue;
    }
    finish();
    const std::optional<Header> header = parse_header(line);
    if (!header || header->writable || header->path.empty() || header->path[0] != '/' ||
        !file_name(header->path).starts_with(file_prefix))
      continue;
    current = header->range;
    written = false;
  }
  finish();
  return found;
}

void CompilerPages::after_frame(Clock::time_point now) {
  if (looked_ && now - *looked_ < kLookEvery) return;
  const bool first = !looked_;
  looked_ = now;
  const std::optional<std::size_t> kb = deps_.file_resident_kb();
  if (!kb) return;
  const std::size_t previous = std::exchange(last_kb_, *kb);
  // Pages of other files that left the resident set do not hide the
  // compiler's coming back.
  baseline_kb_ = std::min(baseline_kb_, *kb);
  // While the size still grows a build is under way (the start-up's first
  // frames build several shaders): the pages wait until it is over.
  if (first || *kb < baseline_kb_ + kGrowthKb || *kb >= previous + kGrowthKb) return;
  const std::size_t released = deps_.release();
  baseline_kb_ = last_kb_ = deps_.file_resident_kb().value_or(*kb);
  if (released > 0)
    morv_core::log::debug("morv_native::platform", "compiler pages released",
                          {{"kb", std::to_string(released)}});
}

}  // namespace morv_native
