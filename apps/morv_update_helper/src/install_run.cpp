// The install transaction's phases. Whether the exchange already happened
// is decided by which version the installed location holds (read from its
// property list) and by what the recorded sibling names hold, never by
// whether the installed bundle passes the full check: a failing check says
// nothing about which copy is the old application.
//
// The install directory may be shared with other users, so the staging
// and backup directories are made by this program, exclusively, under
// names recorded before they are made; only they and the installed
// application, each checked to be this user's own directory reached
// through no link, are ever exchanged or renamed. A recorded name someone
// else holds is given up for a fresh one, recorded first. All of that
// happens before the exchange, so what follows it can always finish or
// put the old application back. A plain name that an earlier build
// recorded is used only for what is already there and this user's own;
// a directory still to be made gets a fresh name.
#include "install_run.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "morv_core/unique_fd.hpp"
#include "morv_update/bundle_checks.hpp"
#include "morv_update/bundle_verifier.hpp"
#include "morv_update/command_runners.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/install_manifest_check.hpp"
#include "morv_update/install_siblings.hpp"
#include "morv_update/macos_tools.hpp"
#include "stop_point.hpp"

namespace morv_update_helper {
namespace {

namespace fs = std::filesystem;
using morv_update::InstallEntry;
using morv_update::InstallManifest;
using morv_update::InstallPhase;
using morv_update::InstallSibling;
using morv_update::UpdateError;
using Result = std::expected<void, UpdateError>;
using State = InstallEntry::State;

// How often a taken name is given up for a fresh one before the run
// stops (nothing exchanged yet; the next run tries again).
constexpr int kNameAttempts = 8;

std::unexpected<UpdateError> os_error(std::string_view step, const fs::path& path) {
  return std::unexpected(
      UpdateError::io(std::error_code(errno, std::generic_category()), step, path));
}

// Removes everything inside `dir`, an own directory, leaving it empty.
Result empty_directory(const fs::path& dir) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    fs::remove_all(it->path(), error);
    if (error) return std::unexpected(UpdateError::io(error, "remove the partial copy", dir));
  }
  if (error) return std::unexpected(UpdateError::io(error, "remove the partial copy", dir));
  return {};
}

// Gives `dir` (an own directory, not followed if it became a link) the
// permission bits of `like`: it was made private, and the application it
// becomes must open for whoever could open the old one.
Result copy_mode(const fs::path& like, const fs::path& dir) {
  struct stat source {};
  if (::stat(like.c_str(), &source) != 0) return os_error("inspect", like);
  morv_core::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return os_error("open", dir);
  while (::fchmod(fd.get(), source.st_mode & 07777) != 0) {
    if (errno != EINTR) return os_error("set the mode of", dir);
  }
  return {};
}

class Run {
 public:
  Run(fs::path file, InstallManifest manifest, morv_update::SemVer version)
      : file_(std::move(file)),
        manifest_(std::move(manifest)),
        expected_{std::move(version), manifest_.architecture, manifest_.minimum_macos} {}

  Result start() {
    switch (manifest_.phase) {
      case InstallPhase::Ready:
        return {};
      case InstallPhase::RollingBack:
      case InstallPhase::RolledBack:
        return std::unexpected(
            UpdateError::install("install transaction was previously rolled back"));
      case InstallPhase::Prepared:
        return prepared();
      case InstallPhase::Swapped:
        return swapped();
    }
    return {};
  }

 private:
  const fs::path& destination() const { return manifest_.destination_bundle; }
  const fs::path& staging() const { return manifest_.staging_bundle; }
  const fs::path& backup() const { return manifest_.backup_bundle; }
  fs::path& sibling(InstallSibling which) {
    return which == InstallSibling::Staging ? manifest_.staging_bundle : manifest_.backup_bundle;
  }

  Result persist(InstallPhase phase) {
    manifest_.phase = phase;
    return morv_update::persist_install_manifest(file_, manifest_);
  }

  std::expected<InstallEntry, UpdateError> inspect(const fs::path& path) const {
    return morv_update::inspect_install_entry(path);
  }

  // Whether the sibling is this user's own directory holding a bundle:
  // the only place the old application can have been exchanged into.
  std::expected<bool, UpdateError> holds_own_bundle(const fs::path& path) const {
    auto entry = inspect(path);
    if (!entry) return std::unexpected(entry.error());
    return entry->state == State::Own && morv_update::holds_bundle(path);
  }

  // Whether the installed location holds this transaction's version.
  std::expected<bool, UpdateError> destination_is_new() const {
    auto version = morv_update::bundle_update_version(destination());
    if (!version) return std::unexpected(version.error());
    return *version == expected_.version.to_string();
  }

  // Whether the recorded name is one this build would have chosen.
  bool is_fresh(InstallSibling which) {
    return morv_update::is_sibling_name(sibling(which).filename().string(), which,
                                        manifest_.transaction_id);
  }

  // Makes the sibling an own, empty directory: the recorded one when it
  // is (or can be made) that, else one under a fresh name, recorded
  // before it is made so that a later run finds it.
  Result prepare_sibling(InstallSibling which) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const fs::path path = sibling(which);
      auto entry = inspect(path);
      if (!entry) return std::unexpected(entry.error());
      if (entry->state == State::Absent && is_fresh(which)) {
        auto made = morv_update::make_sibling(path);
        if (!made) return std::unexpected(made.error());
        if (*made) return {};
      } else if (entry->state == State::Own) {
        if (which == InstallSibling::Staging) return empty_directory(path);
        std::error_code error;
        const bool empty = fs::is_empty(path, error);
        if (error) return std::unexpected(UpdateError::io(error, "inspect", path));
        if (empty) return {};
      }
      // Taken: by another user, by a link, or (for the backup) by
      // something that must not be replaced; or a plain name with nothing
      // there yet.
      sibling(which) =
          morv_update::fresh_sibling_path(path.parent_path(), which, manifest_.transaction_id);
      if (auto ok = morv_update::persist_install_manifest(file_, manifest_); !ok) return ok;
    }
    return std::unexpected(
        UpdateError::install(fmt::format("no free name for the install's {} directory in {}",
                                         which == InstallSibling::Staging ? "staging" : "backup",
                                         staging().parent_path().string())));
  }

  // Both entries about to be exchanged, checked once more right before.
  Result require_exchangeable(const fs::path& sibling_path) const {
    if (auto ok = morv_update::require_own_directory(destination()); !ok) return ok;
    return morv_update::require_own_directory(sibling_path);
  }

  Result prepared() {
    if (auto ok = morv_update::require_own_directory(destination()); !ok) return ok;
    // The old application in the staging directory beside an installed
    // new version: the exchange happened. Otherwise what staging holds is
    // a copy of the prepared bundle, which still exists, and may go.
    auto staged_old = holds_own_bundle(staging());
    if (!staged_old) return std::unexpected(staged_old.error());
    if (*staged_old) {
      auto is_new = destination_is_new();
      if (!is_new) return std::unexpected(is_new.error());
      if (*is_new) {
        if (auto ok = persist(InstallPhase::Swapped); !ok) return ok;
        return post_swap();
      }
    }
    if (auto ok = prepare_sibling(InstallSibling::Staging); !ok) return ok;
    if (auto ok =
            morv_update::checked_command({morv_update::tool_path(morv_update::Tool::Ditto),
                                          {"--rsrc", "--extattr", "--acl",
                                           manifest_.source_bundle.string(), staging().string()}},
                                         "copy application to destination volume");
        !ok) {
      return ok;
    }
    if (auto ok = copy_mode(manifest_.source_bundle, staging()); !ok) return ok;
    stop_point("copied");
    if (auto ok = morv_update::verify_app_bundle(expected_, staging()); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = prepare_sibling(InstallSibling::Backup); !ok) return ok;
    if (auto ok = morv_update::sync_parent(staging()); !ok) {
      return std::unexpected(UpdateError::io(ok.error(), "flush the directory of", staging()));
    }
    if (auto ok = require_exchangeable(staging()); !ok) return ok;
    if (auto ok = morv_update::atomic_swap_bundles(destination(), staging()); !ok) return ok;
    stop_point("exchanged");
    if (auto ok = persist(InstallPhase::Swapped); !ok) return ok;
    stop_point("recorded-swapped");
    return post_swap();
  }

  Result swapped() {
    // An earlier run that put the old application back and stopped before
    // recording it left the old version installed and the failed one under
    // the staging name: checking and exchanging again would reinstall the
    // failed version.
    auto staged = holds_own_bundle(staging());
    if (!staged) return std::unexpected(staged.error());
    if (*staged) {
      auto is_new = destination_is_new();
      if (!is_new) return std::unexpected(is_new.error());
      if (!*is_new) {
        if (auto ok = persist(InstallPhase::RolledBack); !ok) return ok;
        return std::unexpected(
            UpdateError::install("install transaction was previously rolled back"));
      }
    }
    return post_swap();
  }

  Result post_swap() {
    auto check = morv_update::verify_app_bundle(expected_, destination());
    auto staged = holds_own_bundle(staging());
    if (!staged) return std::unexpected(staged.error());
    if (check && *staged) {
      // Normally the empty backup made before the exchange; anything else
      // there is given up for a fresh name.
      if (auto ok = prepare_sibling(InstallSibling::Backup); !ok) return ok;
      if (::rename(staging().c_str(), backup().c_str()) != 0) {
        return os_error("keep the backup", backup());
      }
      if (auto ok = morv_update::sync_parent(backup()); !ok) {
        return std::unexpected(UpdateError::io(ok.error(), "flush the directory of", backup()));
      }
      stop_point("backed-up");
      return persist(InstallPhase::Ready);
    }
    if (check) {
      auto kept = holds_own_bundle(backup());
      if (!kept) return std::unexpected(kept.error());
      if (!*kept) {
        return std::unexpected(UpdateError::install(
            "installed update has neither its swap source nor last-known-good backup"));
      }
      return persist(InstallPhase::Ready);
    }
    if (!*staged) {
      // The old application is under the backup name already; exchanging
      // it back is the launch check's decision, not this program's.
      return std::unexpected(UpdateError::install(fmt::format(
          "installed bundle failed post-commit verification and no swap source remains: {}",
          check.error().message())));
    }
    if (auto ok = require_exchangeable(staging()); !ok) return ok;
    if (auto ok = morv_update::atomic_swap_bundles(destination(), staging()); !ok) return ok;
    stop_point("swapped-back");
    if (auto ok = persist(InstallPhase::RolledBack); !ok) return ok;
    return std::unexpected(UpdateError::install(
        fmt::format("installed bundle failed post-commit verification and was rolled back: {}",
                    check.error().message())));
  }

  fs::path file_;
  InstallManifest manifest_;
  morv_update::BundleExpectation expected_;
};

}  // namespace

std::expected<void, UpdateError> execute_install_manifest(const fs::path& manifest_path) {
  auto manifest = morv_update::load_install_manifest(manifest_path);
  if (!manifest) return std::unexpected(manifest.error());
  // The file may have been written by an earlier build.
  auto version =
      morv_update::validate_install_manifest(*manifest, morv_update::SiblingNames::FreshOrPlain);
  if (!version) return std::unexpected(version.error());
  return Run(manifest_path, std::move(*manifest), std::move(*version)).start();
}

}  // namespace morv_update_helper
