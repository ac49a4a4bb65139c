// The real `stat` calls behind `FileStatusReader`.
#include <sys/stat.h>

#include <cerrno>

#include "morv_store/file_identity.hpp"

namespace morv_store {
namespace {

class RealFileStatus final : public FileStatusReader {
 public:
  int stat_path(const std::filesystem::path& path, struct stat& status) override {
    return ::stat(path.c_str(), &status) == 0 ? 0 : errno;
  }
  int stat_descriptor(int fd, struct stat& status) override {
    return ::fstat(fd, &status) == 0 ? 0 : errno;
  }
};

}  // namespace

FileStatusReader& real_file_status() {
  static RealFileStatus status;
  return status;
}

}  // namespace morv_store
