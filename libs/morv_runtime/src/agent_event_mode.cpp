// The side mode that the agents' hooks call back: state words into the
// activity and turn files, a conversation id into the provider event file.
#include "morv_runtime/agent_event_mode.hpp"

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "agent_events.hpp"
#include "morv_core/utf8.hpp"

namespace morv_runtime {
namespace {

constexpr std::string_view kFlag = "--agent-event";

// The conversation id that Codex's notification names. "thread-id" is what
// Codex sends; "thread_id" is only consulted when the hyphenated key is
// absent, so a hyphenated key of the wrong type spoils the whole argument.
std::optional<std::string> conversation_id_in(std::string_view arg) {
  if (!morv_core::is_valid_utf8(arg)) return std::nullopt;
  const auto doc = nlohmann::json::parse(arg, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto it = doc.find("thread-id");
  if (it == doc.end()) it = doc.find("thread_id");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

bool handle_agent_event_mode(std::span<const std::string> args, const morv_core::EnvLookup& env) {
  if (args.size() < 2 || args[1] != kFlag) return false;

  if (args.size() >= 3 && morv_core::is_valid_utf8(args[2]) && is_agent_state_word(args[2])) {
    if (const auto activity = env("MORV_AGENT_ACTIVITY_FILE")) {
      write_agent_state_file(*activity, args[2]);
    }
    if (const auto turn = env("MORV_AGENT_TURN_EVENT_FILE")) {
      write_agent_state_file(*turn, args[2]);
    }
  }

  if (const auto provider = env("MORV_AGENT_PROVIDER_EVENT_FILE")) {
    for (std::size_t i = 3; i < args.size(); ++i) {
      const auto id = conversation_id_in(args[i]);
      if (!id) continue;
      const std::filesystem::path path(*provider);
      std::error_code ignored;
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
      (void)overwrite_agent_file(path, provider_event_record(*id));
      break;
    }
  }
  return true;
}

bool handle_agent_event_mode(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr || std::string_view(argv[1]) != kFlag) return false;
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return handle_agent_event_mode(args, morv_core::process_env());
}

}  // namespace morv_runtime
