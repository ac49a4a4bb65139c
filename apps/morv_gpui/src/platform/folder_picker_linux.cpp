// The folder picker is a `yad` directory dialog: it prints the chosen path
// and a line break, and exits non-zero when cancelled.
#include "platform/folder_picker.hpp"
#include "platform/process_run.hpp"
#include "platform/tool_paths.hpp"

namespace morv_native {

namespace {

class YadFolderPicker final : public FolderPicker {
 public:
  std::expected<std::optional<std::filesystem::path>, std::string> choose_folder(
      const std::string& title) override {
    auto outcome = run_process(tool_paths().yad, {"--file", "--directory", "--title", title}, true);
    if (!outcome) return std::unexpected(outcome.error());
    if (!outcome->success()) return std::nullopt;
    std::string path = std::move(outcome->stdout_bytes);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
  }
};

}  // namespace

std::unique_ptr<FolderPicker> make_folder_picker() { return std::make_unique<YadFolderPicker>(); }

}  // namespace morv_native
