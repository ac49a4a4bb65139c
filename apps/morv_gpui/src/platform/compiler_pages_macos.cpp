// The compiler's pages are dropped on Linux only, where the window draws
// through a software GL driver that maps its compiler into the process.
// Here nothing is dropped and, with no file-backed size to watch, nothing
// is looked for.
#include "platform/compiler_pages.hpp"

namespace morv_native {

std::size_t release_unmodified_pages(std::string_view) { return 0; }

std::optional<std::size_t> file_resident_kb() { return std::nullopt; }

}  // namespace morv_native
