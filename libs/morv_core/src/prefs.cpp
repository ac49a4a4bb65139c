// Default preferences; the editor command comes from the environment.
#include "morv_core/prefs.hpp"

#include <cstdlib>
#include <optional>

#include "morv_core/utf8.hpp"

namespace morv_core {
namespace {

std::optional<std::string> unicode_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

AppPrefs AppPrefs::defaults() {
  AppPrefs prefs;
  if (auto editor = unicode_env("EDITOR")) {
    prefs.editor_cmd = std::move(*editor);
  } else if (auto visual = unicode_env("VISUAL")) {
    prefs.editor_cmd = std::move(*visual);
  } else {
    prefs.editor_cmd = "zed";
  }
  return prefs;
}

}  // namespace morv_core
