// The search of an agent's conversation store for a file whose name holds
// a conversation id; links are followed, each directory entered once.
#include "morv_core/directory_walk.hpp"
#include "morv_core/utf8.hpp"
#include "saved_session.hpp"

namespace morv_runtime {

bool tree_contains_session_id(const std::filesystem::path& directory, std::string_view text) {
  return morv_core::walk_files(
      directory, [text](const std::filesystem::path&, std::string_view name) {
        return morv_core::is_valid_utf8(name) && name.find(text) != std::string_view::npos;
      });
}

}  // namespace morv_runtime
