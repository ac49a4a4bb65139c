// No watch of the state file on macOS: every poll looks at the file.
#include "morv_store/file_watch.hpp"

namespace morv_store {
namespace {

class NoWatcher final : public FileWatcher {
 public:
  std::unique_ptr<FileWatch> watch(const std::filesystem::path&) override { return nullptr; }
};

}  // namespace

FileWatcher& real_file_watcher() {
  static NoWatcher watcher;
  return watcher;
}

}  // namespace morv_store
