// posix_spawn-based start of helper children and the per-pid background wait.
#include "child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <thread>

extern char** environ;

namespace morv_runtime {
namespace {

class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::set<std::string, std::less<>> replaced;
  for (const auto& entry : overrides) replaced.insert(entry.first);
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    if (!replaced.contains(name)) result.emplace_back(text);
  }
  // A later override of the same name wins, as repeated `set` calls would.
  std::set<std::string, std::less<>> written;
  for (auto it = overrides.rbegin(); it != overrides.rend(); ++it) {
    if (written.insert(it->first).second) result.push_back(it->first + "=" + it->second);
  }
  return result;
}

}  // namespace

std::expected<pid_t, std::error_code> start_child(const ChildSpec& spec) {
  std::vector<std::string> env = merged_environment(spec.env);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_storage;
  argv_storage.reserve(spec.args.size() + 1);
  argv_storage.push_back(spec.program);
  for (const auto& arg : spec.args) argv_storage.push_back(arg);
  std::vector<char*> argv;
  for (auto& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  FileActions actions;
  if (!actions.ok()) return std::unexpected(std::error_code(ENOMEM, std::generic_category()));
  if (spec.null_stdio) {
    for (int fd : {0, 1, 2}) {
      int rc = posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null",
                                                fd == 0 ? O_RDONLY : O_WRONLY, 0);
      if (rc != 0) return std::unexpected(std::error_code(rc, std::generic_category()));
    }
  }
  if (spec.cwd) {
    int rc = posix_spawn_file_actions_addchdir_np(actions.get(), spec.cwd->c_str());
    if (rc != 0) return std::unexpected(std::error_code(rc, std::generic_category()));
  }

  pid_t pid = 0;
  int rc =
      posix_spawnp(&pid, spec.program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
  if (rc != 0) return std::unexpected(std::error_code(rc, std::generic_category()));
  return pid;
}

void wait_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
}

std::expected<int, std::error_code> wait_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) return std::unexpected(std::error_code(errno, std::generic_category()));
  }
  return status;
}

}  // namespace morv_runtime
