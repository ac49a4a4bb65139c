// The native folder picker, modal on the calling thread.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace morv_native {

struct DesktopDeps;

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // The chosen folder; none when the user cancelled or chose nothing; the
  // reason when the picker could not be started.
  virtual std::expected<std::optional<std::filesystem::path>, std::string> choose_folder(
      const std::string& title) = 0;
};

// The platform's picker, running its tool through `deps.processes`, which
// must outlive it (the tool's path is copied).
std::unique_ptr<FolderPicker> make_folder_picker(const DesktopDeps& deps);

}  // namespace morv_native
