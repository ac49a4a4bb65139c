// The software GL driver builds its shaders with a compiler library of some
// hundred megabytes of code. Building the window's few shaders reads tens of
// megabytes of it, which then stay in the process's resident set although
// nothing runs them until another shader is built, which after the first
// frames is rare. Those pages are the file's own, never written, so this
// process can drop them at no loss: the next build reads them back from the
// page cache. `CompilerPages` does so whenever the process's file-backed
// resident size has grown and then held still, as it does after a build.
//
// UI thread only: it runs between frames, so never while the driver builds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace morv_native {

// A mapping of the process's address space, [begin, end), and how much of
// it is resident.
struct MappedRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  std::size_t resident_kb = 0;
  bool operator==(const MappedRange&) const = default;
};

// The mappings listed in `smaps` (the text of /proc/<pid>/smaps) of files
// whose name starts with `file_prefix` that the process can neither write
// nor has written: no page of them is anonymous or swapped, so every one
// equals the file's and dropping it loses nothing. A mapping made read-only
// after it was written (the loader's relocated data) keeps its anonymous
// pages and is not among them.
std::vector<MappedRange> unmodified_file_mappings(std::string_view smaps,
                                                  std::string_view file_prefix);

// Drops this process's resident pages of `unmodified_file_mappings` of its
// own smaps; they are read again from the file when next touched. Returns
// how many kB were resident in them (0 when smaps cannot be read).
std::size_t release_unmodified_pages(std::string_view file_prefix);

// This process's file-backed resident size in kB; none when it cannot be
// read.
std::optional<std::size_t> file_resident_kb();

struct CompilerPagesDeps {
  std::function<std::optional<std::size_t>()> file_resident_kb = morv_native::file_resident_kb;
  // Drops the compiler's pages; returns the kB dropped.
  std::function<std::size_t()> release = [] { return release_unmodified_pages("libLLVM"); };
};

class CompilerPages {
 public:
  using Clock = std::chrono::steady_clock;
  // Reading the resident size is cheap, finding the mappings is not (a few
  // milliseconds): the size is read once a second at most, and the pages are
  // dropped once it has grown by this much since they last were and then
  // held still for a look.
  static constexpr Clock::duration kLookEvery = std::chrono::seconds(1);
  static constexpr std::size_t kGrowthKb = 1024;

  explicit CompilerPages(CompilerPagesDeps deps = {}) : deps_(std::move(deps)) {}

  // After each frame: drops the pages when the resident size says a build
  // has read them again and is over.
  void after_frame(Clock::time_point now);

 private:
  CompilerPagesDeps deps_;
  std::optional<Clock::time_point> looked_;
  std::size_t last_kb_ = 0;      // the file-backed size at the last look
  std::size_t baseline_kb_ = 0;  // and after the last drop
};

}  // namespace morv_native
