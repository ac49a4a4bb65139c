// Whether an install transaction record may be acted on at all. Checked
// before any directory is touched or any program is run for it: the record
// comes from a file, and its texts become paths that are exchanged and
// removed.
#pragma once

#include <expected>
#include <filesystem>

#include "morv_update/install_manifest.hpp"
#include "morv_update/semver.hpp"
#include "morv_update/update_error.hpp"

namespace morv_update {

// Which sibling names a record may carry. A record this build makes names
// fresh ones only; one read from disk may also carry an earlier build's
// plain names, so that its unfinished transaction can still be recovered.
enum class SiblingNames { Fresh, FreshOrPlain };

// In this order, each an `Install` error unless noted:
// "unsupported install transaction schema {}", "install transaction
// identifier is invalid" (ASCII letters and digits only, non-empty),
// "install destination must be an absolute Morv.app path", "install staging
// and backup must be siblings of Morv.app", "install staging or backup path
// does not match the transaction" (names as `is_sibling_name`, and with
// `FreshOrPlain` also `is_plain_sibling_name`, read them); then the version
// text must parse (`Parse` with the parser's reason). Gives the parsed
// version.
std::expected<SemVer, UpdateError> validate_install_manifest(const InstallManifest& manifest,
                                                             SiblingNames accepted);

}  // namespace morv_update
