// Dropping a library's resident pages: only mappings whose every page is
// still the file's, and only when the resident size says they came back.
#include "platform/compiler_pages.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "morv_testing/temp_dir.hpp"

namespace morv_native {
namespace {

// A mapping's header and the fields that decide, as /proc/<pid>/smaps lists
// them (trimmed of the fields that do not).
std::string mapping(std::string_view span, std::string_view perms, std::string_view path,
                    int rss_kb, int anonymous_kb, int swap_kb = 0) {
  std::string text = std::string(span) + " " + std::string(perms) + " 00000000 fe:00 4242";
  if (!path.empty()) text += "                     " + std::string(path);
  text += "\nSize:              1024 kB\nRss:               " + std::to_string(rss_kb) +
          " kB\nAnonymous:         " + std::to_string(anonymous_kb) +
          " kB\nSwap:              " + std::to_string(swap_kb) + " kB\nVmFlags: rd mr mw me\n";
  return text;
}

TEST(UnmodifiedFileMappings, TakesOnlyReadOnlyMappingsOfTheFileWhosePagesAreAllTheFiles) {
  const std::string llvm = "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1";
  const std::string smaps =
      // code, never written: taken
      mapping("7f0000000000-7f0006000000", "r-xp", llvm, 28948, 0) +
      // the loader's relocated data, read-only since: its pages are ours
      mapping("7f0006000000-7f0006800000", "r--p", llvm, 8260, 8260) +
      // writable data
      mapping("7f0006800000-7f0006900000", "rw-p", llvm, 60, 60) +
      // read-only, but a written page of it was swapped out
      mapping("7f0006900000-7f0006a00000", "r--p", llvm, 4, 0, 8) +
      // another library
      mapping("7f0007000000-7f0007800000", "r-xp", "/usr/lib/dri/swrast_dri.so", 5520, 0) +
      // the name only in a directory
      mapping("7f0008000000-7f0008100000", "r-xp", "/opt/libLLVM/lib/other.so", 12, 0) +
      // anonymous memory and a named region that is no file
      mapping("7f0009000000-7f0009100000", "rw-p", "", 452, 452) +
      mapping("7f000a000000-7f000a100000", "r--p", "[vvar]", 4, 0) +
      // read-only data of the file, last in the listing: taken
      mapping("7f000b000000-7f000b400000", "r--p", llvm, 4216, 0);
  const std::vector<MappedRange> expected{{0x7f0000000000, 0x7f0006000000, 28948},
                                          {0x7f000b000000, 0x7f000b400000, 4216}};
  EXPECT_EQ(unmodified_file_mappings(smaps, "libLLVM"), expected);
  EXPECT_TRUE(unmodified_file_mappings(smaps, "libnothing").empty());
  EXPECT_TRUE(unmodified_file_mappings("", "libLLVM").empty());
}

std::string own_smaps() {
  std::ifstream in("/proc/self/smaps");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReleaseUnmodifiedPages, DropsTheFilesPagesAndKeepsWhatTheProcessWrote) {
  morv_testing::TempDir dir;
  const std::string prefix = "libpages-fixture-" + std::to_string(::getpid());
  const std::filesystem::path file = dir.path() / (prefix + ".so");
  const std::size_t size = 16 * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::string content(size, 'f');
  std::ofstream(file, std::ios::binary) << content;

  std::FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // Read-only code, as the loader maps it.
  void* code = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ::fileno(f), 0);
  // Data the process wrote, then made read-only, as the loader does with
  // what it relocates.
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, ::fileno(f), 0);
  std::fclose(f);
  ASSERT_NE(code, MAP_FAILED);
  ASSERT_NE(data, MAP_FAILED);
  std::memset(data, 'w', size);
  ASSERT_EQ(::mprotect(data, size, PROT_READ), 0);
  volatile char sum = 0;
  for (std::size_t i = 0; i < size; i += 512) sum = sum + static_cast<const char*>(code)[i];

  const std::vector<MappedRange> before = unmodified_file_mappings(own_smaps(), prefix);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].begin, reinterpret_cast<std::uintptr_t>(code));
  EXPECT_GT(before[0].resident_kb, 0u);

  EXPECT_EQ(release_unmodified_pages(prefix), before[0].resident_kb);
  const std::vector<MappedRange> after = unmodified_file_mappings(own_smaps(), prefix);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].resident_kb, 0u);
  EXPECT_EQ(std::string(static_cast<const char*>(code), size), content);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), std::string(size, 'w'));

  ::munmap(code, size);
  ::munmap(data, size);
}

TEST(CompilerPages, DropsThePagesOnceTheFileBackedSizeGrewAndHeldStill) {
  using namespace std::chrono_literals;
  std::optional<std::size_t> kb;
  int releases = 0;
  CompilerPages pages({.file_resident_kb = [&] { return kb; },
                       .release =
                           [&] {
                             ++releases;
                             kb = *kb - 5000;
                             return std::size_t{5000};
                           }});
  struct Step {
    const char* why;
    CompilerPages::Clock::duration at;
    std::optional<std::size_t> kb;
    int releases;  // so far
  };
  const Step steps[] = {
      {"the first frame: its shaders may still be building", 0s, 30000, 0},
      {"too soon to look", 500ms, 40000, 0},
      {"still growing", 1s, 36000, 0},
      {"held still: the build is over", 2s, 36500, 1},
      {"grown by less than the threshold since the drop", 3s, 32000, 1},
      {"a shader is being built", 4s, 34000, 1},
      {"and is done", 5s, 34100, 2},
      {"other files' pages left", 6s, 20000, 2},
      {"grown from there", 7s, 21100, 2},
      {"and held still", 8s, 21100, 3},
      {"the size cannot be read", 9s, std::nullopt, 3},
  };
  const CompilerPages::Clock::time_point start{};
  for (const Step& step : steps) {
    kb = step.kb;
    pages.after_frame(start + step.at);
    EXPECT_EQ(releases, step.releases) << step.why;
  }
}

}  // namespace
}  // namespace morv_native
