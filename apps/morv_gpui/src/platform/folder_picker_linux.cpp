// The folder picker is a `yad` directory dialog: it prints the chosen path
// and a line break, and exits non-zero when cancelled.
#include "platform/desktop_deps.hpp"
#include "platform/folder_picker.hpp"

namespace morv_native {

namespace {

class YadFolderPicker final : public FolderPicker {
 public:
  YadFolderPicker(std::string yad, const morv_core::ProcessRunner& processes)
      : yad_(std::move(yad)), processes_(processes) {}

  std::expected<std::optional<std::filesystem::path>, std::string> choose_folder(
      const std::string& title) override {
    auto outcome = run_process(processes_, yad_, {"--file", "--directory", "--title", title}, true);
    if (!outcome) return std::unexpected(outcome.error());
    if (!outcome->success()) return std::nullopt;
    std::string path = std::move(outcome->stdout_bytes);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
  }

 private:
  std::string yad_;
  const morv_core::ProcessRunner& processes_;
};

}  // namespace

std::unique_ptr<FolderPicker> make_folder_picker(const DesktopDeps& deps) {
  return std::make_unique<YadFolderPicker>(deps.tools.yad, *deps.processes);
}

}  // namespace morv_native
