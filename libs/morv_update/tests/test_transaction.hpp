// An install transaction as the installer records it, for tests that need
// one on disk: version `version` replacing Morv.app in `apps`, its copy
// prepared in `updates`, the sibling names fresh.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "morv_update/install_manifest.hpp"
#include "morv_update/install_siblings.hpp"

namespace morv_update::testing {

inline InstallManifest write_test_transaction(const std::filesystem::path& updates,
                                              const std::filesystem::path& apps,
                                              const std::string& id, const std::string& version,
                                              InstallPhase phase) {
  InstallManifest m;
  m.transaction_id = id;
  m.version = version;
  m.architecture = "macos-aarch64";
  m.channel = "stable";
  m.source_bundle = updates / "prepared" / id / "Morv.app";
  m.destination_bundle = apps / "Morv.app";
  m.staging_bundle = fresh_sibling_path(apps, InstallSibling::Staging, id);
  m.backup_bundle = fresh_sibling_path(apps, InstallSibling::Backup, id);
  m.phase = phase;
  EXPECT_TRUE(
      persist_install_manifest(updates / "transactions" / install_manifest_file_name(id), m));
  return m;
}

}  // namespace morv_update::testing
