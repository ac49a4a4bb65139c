// The depth-first search of an agent's conversation store for a file whose
// name holds a conversation id. Links are followed, so every directory is
// entered at most once (by device and inode): a link cycle would otherwise
// recurse without end.
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "morv_core/utf8.hpp"
#include "morv_runtime/saved_session.hpp"

namespace morv_runtime {
namespace {

using DirKey = std::pair<dev_t, ino_t>;

class DirHandle {
 public:
  explicit DirHandle(const std::filesystem::path& path) : dir_(opendir(path.c_str())) {}
  ~DirHandle() {
    if (dir_ != nullptr) closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool search(const std::filesystem::path& directory, std::string_view text,
            std::set<DirKey>& visited) {
  struct stat info {};
  if (stat(directory.c_str(), &info) == 0 && !visited.insert({info.st_dev, info.st_ino}).second) {
    return false;
  }
  DirHandle dir(directory);
  if (dir.get() == nullptr) return false;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    std::filesystem::path path = directory / std::string(name);
    struct stat entry_info {};
    bool is_dir = stat(path.c_str(), &entry_info) == 0 && S_ISDIR(entry_info.st_mode);
    bool found = false;
    if (is_dir) {
      found = search(path, text, visited);
    } else {
      found = morv_core::is_valid_utf8(name) && name.find(text) != std::string_view::npos;
    }
    if (found) return true;
  }
  return false;
}

}  // namespace

bool tree_contains_session_id(const std::filesystem::path& directory, std::string_view text) {
  std::set<DirKey> visited;
  return search(directory, text, visited);
}

}  // namespace morv_runtime
