// Values fixed when the program is built (CMake cache variables), so a
// release can be re-keyed or re-hosted without touching the code.
#pragma once

#include <string>
#include <string_view>

namespace morv_update {

// The release signing public key, standard base64 of 32 bytes
// (MORV_UPDATE_PUBLIC_KEY).
std::string_view builtin_public_key_text();

// "https://{MORV_UPDATE_FEED_HOST}/releases/latest.json".
std::string builtin_feed_url();

// The bundle identifier an update must carry (19 characters,
// MORV_BUNDLE_IDENTIFIER) and the code-signing team it must be signed by
// (10 characters, MORV_TEAM_IDENTIFIER); both compared exactly.
std::string_view expected_bundle_identifier();
std::string_view expected_team_identifier();

// The release channel this build follows (MORV_UPDATE_CHANNEL, "stable" by
// default). A release signed for another channel is refused: the channel
// decides whether its notarization is checked.
std::string_view builtin_update_channel();

}  // namespace morv_update
