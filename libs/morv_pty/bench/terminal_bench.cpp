// Terminal benchmark driver. Modes:
//   generate <kind> <file> <MB>  write a workload (terminal_workloads.hpp),
//                                ending with an end marker
//   screen <file>                feed the file straight into a screen model
//   session <file>               run "cat <file>" in a 100x32 session and wait
//                                until the screen model shows the end marker
//   memory <file> <lines>        feed the file into a 100x32 screen model that
//                                keeps <lines> of scrollback; print the growth
//                                of resident memory per kept line, in bytes
// The timed modes print the elapsed seconds on standard output.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "morv_pty/pty_manager.hpp"
#include "morv_pty/terminal_screen.hpp"
#include "terminal_workloads.hpp"

namespace {

using morv_pty::bench::kEndMarker;
using Clock = std::chrono::steady_clock;

std::string read_file(const char* path) {
  std::string out;
  if (FILE* f = std::fopen(path, "rb")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

bool shows_marker(const morv_pty::TerminalSnapshot& s) {
  std::string row;
  for (int col = 0; col < s.cols && col < 20; ++col)
    row += s.cells[static_cast<std::size_t>(col)].contents;
  return row == kEndMarker;
}

long resident_bytes() {
  long pages_total = 0;
  long pages_resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
    std::fclose(f);
  }
  return pages_resident * ::sysconf(_SC_PAGESIZE);
}

int usage() {
  std::cerr << "usage: morv_pty_bench generate <kind> <file> <MB> | screen <file> | "
               "session <file> | memory <file> <lines>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  if (mode == "generate" && argc == 5) {
    const std::string mix =
        morv_pty::bench::make_workload(argv[2], std::strtoul(argv[4], nullptr, 10) << 20);
    if (mix.empty()) return usage();
    FILE* f = std::fopen(argv[3], "wb");
    if (f == nullptr) return 1;
    const bool ok = std::fwrite(mix.data(), 1, mix.size(), f) == mix.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
  }
  if (mode == "screen") {
    const std::string data = read_file(argv[2]);
    morv_pty::TerminalScreen screen(32, 100, morv_pty::TerminalScreen::kDefaultScrollback, {});
    const auto start = Clock::now();
    for (std::size_t at = 0; at < data.size(); at += 8192) {
      screen.feed(std::string_view(data).substr(at, 8192));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!shows_marker(screen.snapshot())) return 1;
    std::printf("%.4f\n", seconds);
    return 0;
  }
  if (mode == "memory" && argc == 4) {
    const std::string data = read_file(argv[2]);
    const std::size_t lines = std::strtoul(argv[3], nullptr, 10);
    const long before = resident_bytes();
    morv_pty::TerminalScreen screen(32, 100, lines, {});
    for (std::size_t at = 0; at < data.size(); at += 8192) {
      screen.feed(std::string_view(data).substr(at, 8192));
    }
    const long after = resident_bytes();
    if (screen.scrollback_lines() == 0) return 1;
    std::printf("%.1f\n", static_cast<double>(after - before) /
                              static_cast<double>(screen.scrollback_lines()));
    return 0;
  }
  if (mode == "session") {
    morv_pty::PtyManager manager;
    const auto id = morv_core::SessionId::random();
    const auto start = Clock::now();
    if (auto r = manager.spawn(id, "cat", {argv[2]}, "", {}, 100, 32); !r) {
      std::cerr << r.error().message() << "\n";
      return 1;
    }
    for (;;) {
      auto snap = manager.terminal_snapshot(id);
      if (snap && shows_marker(*snap)) break;
      if (Clock::now() - start > std::chrono::minutes(5)) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.4f\n", seconds);
    return 0;
  }
  return usage();
}
