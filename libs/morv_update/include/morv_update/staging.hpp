// Download and staging of the disk image: prove the asset's description
// genuine (hash rule and Ed25519 signature) before any network request,
// reuse an image an earlier pass authenticated or download it afresh,
// hashing as the bytes arrive, and move it into place only when size and
// SHA-256 match the signed description:
//   downloads/{version}.dmg.part -> authenticated/{version}/Morv.dmg
//   -> (after bundle verification) verified/{version}/Morv.dmg
// Blocking; runs on the update thread under the update lock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morv_update/update_error.hpp"
#include "morv_update/update_info.hpp"
#include "morv_update/update_status.hpp"

namespace morv_update {

// Reports a status (in the update pass: `emit_status`); an error it returns
// ends the staging with that error.
using EmitStatus = std::function<std::expected<void, UpdateError>(const UpdateStatus&)>;

// The bounds of one image download. Without them a server that trickles
// bytes keeps the update lock for ever, and an asset the feed gives no
// size for fills the disk.
struct DownloadOptions {
  // Bounds connecting and each wait for more of the body.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(300)};
  // The whole download, however steadily the bytes come.
  std::chrono::milliseconds deadline{std::chrono::hours(2)};
  // Abandoned when fewer bytes than this arrive per second, on average
  // over a whole window.
  std::uint64_t low_speed_bytes_per_second = 1024;
  std::chrono::milliseconds low_speed_window{std::chrono::seconds(60)};
  // An image the feed gives no size for is refused past this many bytes.
  std::uint64_t max_unsized_bytes = std::uint64_t{1} << 30;
};

// Stages with the built-in release key; returns the authenticated image.
std::expected<std::filesystem::path, UpdateError> stage_update(
    const UpdateInfo& release, const std::filesystem::path& updates_dir, const EmitStatus& emit);

// The same with the key given as base64 text. A genuinely signed release of
// another channel than the build's is refused before any request
// (`Authenticity` "release channel {} does not match this build's channel
// {}", both quoted). Progress: with a known,
// non-zero total, one `Downloading` after the first chunk and then one per
// twentieth of the total; then `Verifying`. A body longer than the signed
// size is cut off one byte past it and refused as a size mismatch; one
// without a signed size is refused past `max_unsized_bytes` (`Integrity`
// "download exceeds {} bytes without a signed size"), the part removed.
std::expected<std::filesystem::path, UpdateError> stage_update_with_public_key(
    const UpdateInfo& release, const std::filesystem::path& updates_dir, const EmitStatus& emit,
    std::string_view public_key_text, const DownloadOptions& options = {});

// Checks a file against a size (when given) and a SHA-256 text (letter
// case ignored). `Integrity` "cached artifact size mismatch" / "cached
// artifact hash mismatch"; `Io` when it cannot be read.
std::expected<void, UpdateError> verify_file(const std::filesystem::path& path,
                                             std::optional<std::uint64_t> expected_size,
                                             std::string_view expected_sha256);

// Moves the authenticated image to verified/{version}/Morv.dmg (replacing
// an older one) and flushes that directory; returns the new path.
std::expected<std::filesystem::path, UpdateError> promote_verified_artifact(
    const UpdateInfo& release, const std::filesystem::path& updates_dir,
    const std::filesystem::path& authenticated_image);

// The image path of a `Staged` status; any other is `Install` "internal
// update transaction lost its staged artifact".
std::expected<std::filesystem::path, UpdateError> staged_path(const UpdateStatus& status);

// Lower-case hexadecimal, two digits per byte.
std::string digest_hex(const std::array<std::uint8_t, 32>& digest);

}  // namespace morv_update
