// The two directories an install makes beside the installed Morv.app: the
// staging directory, which receives the new copy and is exchanged with the
// installed application, and the backup, which then keeps the old one.
// The install directory may be shared with other users (a sticky
// directory), so a name alone proves nothing: the names carry a random
// part, recorded in the transaction before the directory is made, each is
// made exclusively, and an entry is exchanged or renamed only when it is a
// real directory of this user reached through no link. A name someone else
// took is given up for a fresh one, never removed.
//
// Earlier builds recorded plain names, ".Morv.app.update-{id}" and
// ".Morv.app.backup-{id}", and a transaction of theirs left unfinished
// must still be finished or rolled back: a record read from disk may carry
// them. What makes such a name safe to use is the same own-directory
// check, not the name. This build never records a plain name and never
// makes a directory under one.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "morv_update/update_error.hpp"

namespace morv_update {

enum class InstallSibling { Staging, Backup };

// ".Morv.app.update-{id}-{random}" or ".Morv.app.backup-{id}-{random}" in
// `install_dir`; the random part is 16 lower-case hexadecimal digits from
// the system's random source.
std::filesystem::path fresh_sibling_path(const std::filesystem::path& install_dir,
                                         InstallSibling sibling, std::string_view id);

// Whether `name` has that form for `id`.
bool is_sibling_name(std::string_view name, InstallSibling sibling, std::string_view id);

// Whether `name` is the plain ".Morv.app.update-{id}" or
// ".Morv.app.backup-{id}" of an earlier build's record.
bool is_plain_sibling_name(std::string_view name, InstallSibling sibling, std::string_view id);

// What an entry stands as, judged without following links.
struct InstallEntry {
  enum class State { Absent, Own, Foreign } state;
  // Why a foreign entry is not this user's own: "not a directory",
  // "owned by another user" or "reached through a link".
  std::string why;
};
// `Io` when an entry on the way cannot be examined.
std::expected<InstallEntry, UpdateError> inspect_install_entry(const std::filesystem::path& path);

// Nothing for this user's own directory; otherwise `Install` "refusing to
// use {}: {}" (the path, then "missing" or the reason above).
std::expected<void, UpdateError> require_own_directory(const std::filesystem::path& path);

// Whether an own directory holds an application bundle (its Contents).
bool holds_bundle(const std::filesystem::path& directory);

// Makes `path` as a new directory only this user can enter (0700); false
// when something already has that name.
std::expected<bool, UpdateError> make_sibling(const std::filesystem::path& path);

}  // namespace morv_update
