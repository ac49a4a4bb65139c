#include "morv_core/directory_walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

namespace morv_core {
namespace {

using DirKey = std::pair<dev_t, ino_t>;

class DirHandle {
 public:
  explicit DirHandle(const std::filesystem::path& path) : dir_(::opendir(path.c_str())) {}
  ~DirHandle() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool walk(const std::filesystem::path& directory, const FileVisitor& visit,
          std::set<DirKey>& visited) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) == 0 && !visited.insert({info.st_dev, info.st_ino}).second) {
    return false;
  }
  DirHandle dir(directory);
  if (dir.get() == nullptr) return false;
  while (dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const std::filesystem::path path = directory / std::string(name);
    struct stat entry_info {};
    const bool is_dir = ::stat(path.c_str(), &entry_info) == 0 && S_ISDIR(entry_info.st_mode);
    if (is_dir ? walk(path, visit, visited) : visit(path, name)) return true;
  }
  return false;
}

}  // namespace

bool walk_files(const std::filesystem::path& root, const FileVisitor& visit) {
  std::set<DirKey> visited;
  return walk(root, visit, visited);
}

}  // namespace morv_core
