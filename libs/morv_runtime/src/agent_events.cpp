// State and provider event records, and the in-place file writes that carry
// them between the agents' hooks and the runtime.
#include "agent_events.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "morv_core/utf8.hpp"

namespace morv_runtime {
namespace {

// Decodes one code point of valid UTF-8 at `text[i]` and advances `i`.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  int extra = 0;
  char32_t cp = lead;
  if (lead >= 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else if (lead >= 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  }
  ++i;
  for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return cp;
}

}  // namespace

bool is_agent_state_word(std::string_view text) {
  return std::find(kAgentStateWords.begin(), kAgentStateWords.end(), text) !=
         kAgentStateWords.end();
}

std::optional<std::string_view> state_record_word(std::string_view text) {
  if (!morv_core::is_valid_utf8(text)) return std::nullopt;
  const std::string_view rest = morv_core::trim_start_white_space(text);
  std::size_t end = 0;
  while (end < rest.size()) {
    std::size_t next = end;
    if (morv_core::is_unicode_white_space(next_code_point(rest, next))) break;
    end = next;
  }
  const std::string_view word = rest.substr(0, end);
  if (!is_agent_state_word(word)) return std::nullopt;
  return word;
}

std::string provider_event_record(std::string_view conversation_id) {
  nlohmann::json record = nlohmann::json::object();
  record["thread_id"] = std::string(conversation_id);
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> parse_provider_event_record(std::string_view text) {
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  const auto it = doc.find("thread_id");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> read_agent_file_text(const std::filesystem::path& path) {
  auto text =
      morv_core::read_agent_file(path, morv_core::kAgentRecordLimit, morv_core::FinalLink::Refuse);
  if (!text || !morv_core::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

void write_agent_state_file(const std::filesystem::path& path, std::string_view state) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  (void)morv_core::write_state_record(path, state);
}

}  // namespace morv_runtime
