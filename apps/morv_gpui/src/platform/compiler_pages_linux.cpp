#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/compiler_pages.hpp"

namespace morv_native {

std::size_t release_unmodified_pages(std::string_view file_prefix) {
  std::ifstream in("/proc/self/smaps");
  const std::string smaps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t released = 0;
  for (const MappedRange& range : unmodified_file_mappings(smaps, file_prefix)) {
    // On a private file mapping whose pages are all the file's, this only
    // unmaps them; the next touch maps the file's pages again.
    if (::madvise(reinterpret_cast<void*>(range.begin), range.end - range.begin, MADV_DONTNEED) ==
        0)
      released += range.resident_kb;
  }
  return released;
}

std::optional<std::size_t> file_resident_kb() {
  // statm: size, resident, shared (file-backed and shared memory), ... in
  // pages.
  std::ifstream in("/proc/self/statm");
  std::size_t size = 0, resident = 0, shared = 0;
  if (!(in >> size >> resident >> shared)) return std::nullopt;
  return shared * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

}  // namespace morv_native
