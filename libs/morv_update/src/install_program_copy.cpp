// Copying the install program without following links.
#include "install_program_copy.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "durable_file.hpp"
#include "morv_core/unique_fd.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

std::unexpected<UpdateError> os_error(std::string_view step, const fs::path& path) {
  return std::unexpected(
      UpdateError::io(std::error_code(errno, std::generic_category()), step, path));
}

std::expected<void, UpdateError> copy_bytes(int from, int to, const fs::path& source,
                                            const fs::path& target) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error("read the update helper", source);
    }
    if (n == 0) return {};
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return os_error("write the update helper copy", target);
      }
      done += w;
    }
  }
}

}  // namespace

InstallProgramCopy::~InstallProgramCopy() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, UpdateError> InstallProgramCopy::still_at_its_path() const {
  struct stat now {};
  if (::lstat(path_.c_str(), &now) != 0 || now.st_dev != device_ || now.st_ino != inode_) {
    return std::unexpected(UpdateError::install("update helper changed after its check"));
  }
  return {};
}

std::expected<InstallProgramCopy, UpdateError> copy_install_program(const fs::path& source,
                                                                    const fs::path& dir) {
  const auto missing = [&] {
    return std::unexpected(
        UpdateError::install(fmt::format("update helper is missing from {}", source.string())));
  };
  morv_core::UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return missing();
  struct stat from {};
  if (::fstat(in.get(), &from) != 0 || !S_ISREG(from.st_mode)) return missing();

  if (auto made = make_directories(dir); !made) return std::unexpected(made.error());
  const fs::path copy = dir / "morv-update-helper";
  // What sits at the name (an older copy, or a link planted to have the
  // copy written elsewhere) goes; the new file is created in its place.
  if (::unlink(copy.c_str()) != 0 && errno != ENOENT) {
    return os_error("remove the older update helper copy", copy);
  }
  struct stat written {};
  {
    morv_core::UniqueFd out(
        ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (out.get() < 0) return os_error("create the update helper copy", copy);
    if (auto copied = copy_bytes(in.get(), out.get(), source, copy); !copied) {
      return std::unexpected(copied.error());
    }
    while (::fchmod(out.get(), from.st_mode & 07777) != 0) {
      if (errno != EINTR) return os_error("set the update helper copy's mode", copy);
    }
    if (::fstat(out.get(), &written) != 0) return os_error("inspect the update helper copy", copy);
    // Closed before it runs: an executable open for writing cannot start.
    if (::close(out.release()) != 0) return os_error("close the update helper copy", copy);
  }
  morv_core::UniqueFd held(::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (held.get() < 0) return os_error("open the update helper copy", copy);
  struct stat made {};
  if (::fstat(held.get(), &made) != 0) return os_error("inspect the update helper copy", copy);
  if (made.st_dev != written.st_dev || made.st_ino != written.st_ino) {
    return std::unexpected(UpdateError::install("update helper changed after its check"));
  }
  return InstallProgramCopy(copy, held.release(), made.st_dev, made.st_ino);
}

}  // namespace morv_update
