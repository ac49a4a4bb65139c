// The build settings, handed in as compile definitions.
#include "morv_update/build_settings.hpp"

#if !defined(MORV_UPDATE_PUBLIC_KEY) || !defined(MORV_UPDATE_FEED_HOST) || \
    !defined(MORV_BUNDLE_IDENTIFIER) || !defined(MORV_TEAM_IDENTIFIER) ||  \
    !defined(MORV_UPDATE_CHANNEL)
#error "the updater's build settings must be defined by the build"
#endif

namespace morv_update {

static_assert(std::string_view(MORV_BUNDLE_IDENTIFIER).size() == 19);
static_assert(std::string_view(MORV_TEAM_IDENTIFIER).size() == 10);
static_assert(std::string_view(MORV_UPDATE_PUBLIC_KEY).size() == 44);

std::string_view builtin_public_key_text() { return MORV_UPDATE_PUBLIC_KEY; }

std::string builtin_feed_url() {
  return std::string("https://") + MORV_UPDATE_FEED_HOST + "/releases/latest.json";
}

std::string_view expected_bundle_identifier() { return MORV_BUNDLE_IDENTIFIER; }
std::string_view expected_team_identifier() { return MORV_TEAM_IDENTIFIER; }
std::string_view builtin_update_channel() { return MORV_UPDATE_CHANNEL; }

}  // namespace morv_update
