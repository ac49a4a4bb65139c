// Whether the state file may have changed since the store last looked, as
// the file system reports it, so that a poll of it (`Store::file_replaced`,
// every frame of the desktop program) need not `stat` a file that nobody
// touched. On Linux an inotify watch on the file's directory (every save
// renames a new file into place, which would end a watch on the file
// itself), filtered to the file's name; elsewhere there is none and every
// poll looks. A watch only ever says "maybe": it is asked before the file
// is looked at, and whatever it says, the look decides.
//
// A watch is used by its store's owner alone; the watcher makes watches from
// any thread.
#pragma once

#include <filesystem>
#include <memory>

namespace morv_store {

class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // True when something may have happened to the file since the last call
  // (or since the watch was made): an event that names it, lost events, or
  // the directory itself moved or gone, after which it stays true.
  virtual bool maybe_changed() = 0;
};

class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  // A watch of the file at `path`, armed before it returns; none when the
  // platform or the file system gives none.
  virtual std::unique_ptr<FileWatch> watch(const std::filesystem::path& path) = 0;
};

FileWatcher& real_file_watcher();

}  // namespace morv_store
