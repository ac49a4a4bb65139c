// Terminal throughput driver. Modes:
//   generate <file> <megabytes>  write the output mix (plain text with SGR
//                                colours, truecolor runs, CJK wide characters,
//                                scrolling), ending with an end marker
//   screen <file>                feed the file straight into a screen model
//   session <file>               run "cat <file>" in a 100x32 session and wait
//                                until the screen model shows the end marker
// The timed modes print the elapsed seconds on standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "morv_pty/pty_manager.hpp"
#include "morv_pty/terminal_screen.hpp"

namespace {

constexpr const char* kEndMarker = "MORV-BENCH-END";

using Clock = std::chrono::steady_clock;

std::string make_mix(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 256);
  const char* words[] = {"alpha", "beta", "gamma", "delta", "render", "buffer", "terminal", "scroll"};
  const char* cjk[] = {"\xe4\xb8\xad", "\xe6\x96\x87", "\xe5\xad\x97", "\xe7\xac\xa6", "\xe6\xb5\x8b"};
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::size_t line = 0;
  while (out.size() < bytes) {
    switch (line % 4) {
      case 0:  // plain text with SGR colours
        for (int w = 0; w < 10; ++w) {
          out += "\x1b[" + std::to_string(31 + next() % 7) + "m";
          out += words[next() % 8];
          out += "\x1b[0m ";
        }
        break;
      case 1:  // truecolor runs
        for (int w = 0; w < 8; ++w) {
          out += "\x1b[38;2;" + std::to_string(next() % 256) + ";" + std::to_string(next() % 256) +
                 ";" + std::to_string(next() % 256) + "m";
          out += words[next() % 8];
          out += ' ';
        }
        out += "\x1b[0m";
        break;
      case 2:  // CJK wide characters
        for (int w = 0; w < 40; ++w) out += cjk[next() % 5];
        break;
      default:  // plain text
        for (int w = 0; w < 12; ++w) {
          out += words[next() % 8];
          out += ' ';
        }
        break;
    }
    out += "\r\n";  // every line scrolls once the screen is full
    ++line;
  }
  out += "\x1b[2J\x1b[H";
  out += kEndMarker;
  return out;
}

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
  for (int col = 0; col < s.cols && col < 20; ++col) row += s.cells[static_cast<std::size_t>(col)].contents;
  return row == kEndMarker;
}

int usage() {
  std::cerr << "usage: morv_pty_bench generate <file> <MB> | screen <file> | session <file>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  if (mode == "generate" && argc == 4) {
    const std::string mix = make_mix(std::strtoul(argv[3], nullptr, 10) << 20);
    FILE* f = std::fopen(argv[2], "wb");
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
