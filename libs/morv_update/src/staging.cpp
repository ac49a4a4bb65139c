// Downloading, checking and moving the disk image.
#include "morv_update/staging.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "download_progress.hpp"
#include "durable_file.hpp"
#include "morv_core/debug_text.hpp"
#include "morv_core/full_sync.hpp"
#include "morv_update/asset_signature.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/http_client.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/updates_dir_trust.hpp"
#include "sha256.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferSize = 65536;

std::unexpected<UpdateError> errno_error(int err, std::string_view step, const fs::path& path) {
  return std::unexpected(
      UpdateError::io(std::error_code(err, std::generic_category()), step, path));
}

bool metadata_readable(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool same_hash(std::string_view computed, std::string_view expected) {
  if (computed.size() != expected.size()) return false;
  for (std::size_t i = 0; i < computed.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(computed[i]) != lower(expected[i])) return false;
  }
  return true;
}

// Moves `from` over `target` (removing what is there first) and flushes
// the receiving directory, so the move survives a crash.
std::expected<void, UpdateError> move_into_place(const fs::path& from, const fs::path& target) {
  if (metadata_readable(target)) {
    std::error_code ec;
    fs::remove_all(target, ec);
    if (ec) return std::unexpected(UpdateError::io(ec, "remove the older image", target));
  }
  if (::rename(from.c_str(), target.c_str()) != 0) {
    return errno_error(errno, "move the image into place", target);
  }
  if (auto synced = sync_parent(target); !synced) {
    return std::unexpected(UpdateError::io(synced.error(), "flush the image's directory", target));
  }
  return {};
}

// The part file; closed on every path.
class PartFile {
 public:
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Whatever sits at `path` (a stale part, or a link planted to make the
  // download write elsewhere) is removed, and a new file created in its
  // place; a link that appears in between makes the creation fail.
  std::expected<void, UpdateError> open(const fs::path& path) {
    path_ = path;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return errno_error(errno, "remove the old partial download", path);
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) return errno_error(errno, "create the partial download", path);
    return {};
  }
  bool is_open() const { return fd_ >= 0; }
  std::expected<void, UpdateError> write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno_error(errno, "write the partial download", path_);
      }
      if (n == 0) return std::unexpected(UpdateError::io("failed to write whole buffer"));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  std::expected<void, UpdateError> sync() {
    if (const int err = morv_core::full_sync(fd_)) {
      return errno_error(err, "flush the partial download", path_);
    }
    return {};
  }

 private:
  int fd_ = -1;
  fs::path path_;
};

}  // namespace

std::string digest_hex(const std::array<std::uint8_t, 32>& digest) {
  std::string text;
  text.reserve(64);
  for (const std::uint8_t byte : digest) text += fmt::format("{:02x}", byte);
  return text;
}

std::expected<void, UpdateError> verify_file(const std::filesystem::path& path,
                                             std::optional<std::uint64_t> expected_size,
                                             std::string_view expected_sha256) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno_error(errno, "open the image", path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (expected_size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno_error(errno, "read the image's size", path);
    if (static_cast<std::uint64_t>(info.st_size) != *expected_size) {
      return std::unexpected(UpdateError::integrity("cached artifact size mismatch"));
    }
  }
  Sha256 hash;
  std::string buffer(kBufferSize, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno, "read the image", path);
    }
    if (n == 0) break;
    hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (!same_hash(digest_hex(hash.finish()), expected_sha256)) {
    return std::unexpected(UpdateError::integrity("cached artifact hash mismatch"));
  }
  return {};
}

std::expected<std::filesystem::path, UpdateError> stage_update(
    const UpdateInfo& release, const std::filesystem::path& updates_dir, const EmitStatus& emit) {
  return stage_update_with_public_key(release, updates_dir, emit, builtin_public_key_text());
}

std::expected<std::filesystem::path, UpdateError> stage_update_with_public_key(
    const UpdateInfo& release, const std::filesystem::path& updates_dir, const EmitStatus& emit,
    std::string_view public_key_text, const DownloadOptions& options) {
  auto expected_hash = required_hash(release);
  if (!expected_hash) return std::unexpected(expected_hash.error());
  auto key = decode_public_key(public_key_text);
  if (!key) return std::unexpected(key.error());
  if (auto signed_ok = verify_update_signature(release, *key); !signed_ok) {
    return std::unexpected(signed_ok.error());
  }
  // The signature proves the channel genuine, not that it is this build's:
  // a release of another channel skips the checks this one's releases get.
  if (release.channel != builtin_update_channel()) {
    return std::unexpected(UpdateError::authenticity(
        fmt::format("release channel {} does not match this build's channel {}",
                    morv_core::debug_quoted(release.channel),
                    morv_core::debug_quoted(builtin_update_channel()))));
  }

  auto version = version_path_component(release.version.to_string());
  if (!version) return std::unexpected(version.error());
  auto downloads = make_private_updates_dir(updates_dir, "downloads");
  if (!downloads) return std::unexpected(downloads.error());
  auto authenticated_dir =
      make_private_updates_dir(updates_dir, std::filesystem::path("authenticated") / *version);
  if (!authenticated_dir) return std::unexpected(authenticated_dir.error());
  const std::filesystem::path authenticated = *authenticated_dir / "Morv.dmg";
  const std::filesystem::path part = *downloads / (*version + ".dmg.part");

  if (metadata_readable(authenticated) &&
      verify_file(authenticated, release.asset.size, *expected_hash)) {
    if (auto sent = emit(UpdateStatus::Verifying{*version}); !sent)
      return std::unexpected(sent.error());
    return authenticated;
  }

  HttpLimits limits;
  limits.mode = HttpLimits::TimeoutMode::PerRead;
  limits.timeout = options.read_timeout;
  limits.deadline = options.deadline;
  limits.low_speed_bytes_per_second = options.low_speed_bytes_per_second;
  limits.low_speed_window = options.low_speed_window;
  auto client = HttpClient::create(release.current_version.to_string(), limits);
  if (!client) return std::unexpected(client.error());

  PartFile file;
  Sha256 hash;
  DownloadProgress progress;
  const std::string& url = release.asset.url;
  bool unsized_too_long = false;

  auto streamed = client->stream(
      url,
      [&](const HttpHead& head) -> std::expected<void, UpdateError> {
        if (head.status < 200 || head.status > 299) {
          return std::unexpected(UpdateError::http(
              fmt::format("HTTP status {} for url ({})", status_with_reason(head.status), url)));
        }
        progress.set_total(release.asset.size ? release.asset.size : head.content_length);
        return file.open(part);
      },
      [&](std::string_view chunk) -> std::expected<ChunkAction, UpdateError> {
        // Never take more than one byte past the signed size: that byte
        // already proves the mismatch, and the rest could fill the disk.
        // Without a signed size, the fixed maximum bounds the same way.
        const std::uint64_t limit =
            release.asset.size ? *release.asset.size + 1 : options.max_unsized_bytes + 1;
        const std::uint64_t done = progress.downloaded();
        const std::uint64_t room = limit > done ? limit - done : 0;
        bool over = false;
        if (chunk.size() >= room) {
          chunk = chunk.substr(0, static_cast<std::size_t>(room));
          over = done + chunk.size() == limit;
        }
        if (!chunk.empty()) {
          if (auto written = file.write(chunk); !written) return std::unexpected(written.error());
          hash.update(chunk);
          if (progress.add(chunk.size())) {
            auto sent =
                emit(UpdateStatus::Downloading{*version, progress.downloaded(), progress.total()});
            if (!sent) return std::unexpected(sent.error());
          }
        }
        if (over && !release.asset.size) {
          unsized_too_long = true;
          return std::unexpected(UpdateError::integrity(fmt::format(
              "download exceeds {} bytes without a signed size", options.max_unsized_bytes)));
        }
        return over ? ChunkAction::Stop : ChunkAction::Continue;
      });
  if (unsized_too_long) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
  }
  if (!streamed) return std::unexpected(streamed.error());
  if (!file.is_open()) {
    if (auto opened = file.open(part); !opened) return std::unexpected(opened.error());
  }
  if (auto synced = file.sync(); !synced) return std::unexpected(synced.error());
  if (auto sent = emit(UpdateStatus::Verifying{*version}); !sent)
    return std::unexpected(sent.error());

  std::error_code ignored;
  const std::uint64_t downloaded = progress.downloaded();
  if (release.asset.size && downloaded != *release.asset.size) {
    std::filesystem::remove(part, ignored);
    return std::unexpected(UpdateError::integrity(fmt::format(
        "download size mismatch: expected {}, received {}", *release.asset.size, downloaded)));
  }
  const std::string computed = digest_hex(hash.finish());
  if (!same_hash(computed, *expected_hash)) {
    std::filesystem::remove(part, ignored);
    return std::unexpected(UpdateError::integrity(
        fmt::format("SHA-256 mismatch: expected {}, received {}", *expected_hash, computed)));
  }

  if (auto moved = move_into_place(part, authenticated); !moved) {
    return std::unexpected(moved.error());
  }
  return authenticated;
}

std::expected<std::filesystem::path, UpdateError> promote_verified_artifact(
    const UpdateInfo& release, const std::filesystem::path& updates_dir,
    const std::filesystem::path& authenticated_image) {
  auto version = version_path_component(release.version.to_string());
  if (!version) return std::unexpected(version.error());
  auto dir = make_private_updates_dir(updates_dir, std::filesystem::path("verified") / *version);
  if (!dir) return std::unexpected(dir.error());
  const std::filesystem::path target = *dir / "Morv.dmg";
  if (auto moved = move_into_place(authenticated_image, target); !moved) {
    return std::unexpected(moved.error());
  }
  return target;
}

std::expected<std::filesystem::path, UpdateError> staged_path(const UpdateStatus& status) {
  if (const auto* staged = status.get<UpdateStatus::Staged>()) return staged->path;
  return std::unexpected(
      UpdateError::install("internal update transaction lost its staged artifact"));
}

}  // namespace morv_update
