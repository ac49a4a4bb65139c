#include "terminal_workloads.hpp"

#include <cstdint>

namespace morv_pty::bench {
namespace {

const char* const kWords[] = {"alpha",  "beta",   "gamma",    "delta",
                              "render", "buffer", "terminal", "scroll"};
const char* const kWide[] = {"\xe4\xb8\xad",     "\xe6\x96\x87", "\xe5\xad\x97",
                             "\xe7\xac\xa6",     "\xe6\xb5\x8b", "\xf0\x9f\x9f\xa2",
                             "\xf0\x9f\xa7\xa0", "\xe2\x9c\x85", "\xf0\x9f\x9a\x80"};

class Random {
 public:
  unsigned next() { return seed_ = seed_ * 1103515245u + 12345u, (seed_ >> 16) & 0x7FFF; }
  const char* word() { return kWords[next() % 8]; }

 private:
  unsigned seed_ = 12345;
};

void ascii_line(std::string& out, Random& r) {
  for (int w = 0; w < 12; ++w) {
    out += r.word();
    out += ' ';
  }
}

void sgr_line(std::string& out, Random& r) {
  for (int w = 0; w < 10; ++w) {
    switch (r.next() % 4) {
      case 0:
        out += "\x1b[" + std::to_string(31 + r.next() % 7) + "m";
        break;
      case 1:
        out += "\x1b[1;" + std::to_string(91 + r.next() % 7) + "m";
        break;
      case 2:
        out += "\x1b[38;5;" + std::to_string(r.next() % 256) + "m";
        break;
      default:
        out += "\x1b[3;4;" + std::to_string(41 + r.next() % 7) + "m";
        break;
    }
    out += r.word();
    out += "\x1b[0m ";
  }
}

void truecolor_line(std::string& out, Random& r) {
  for (int c = 0; c < 80; ++c) {
    out += "\x1b[38;2;" + std::to_string(r.next() % 256) + ";" + std::to_string(r.next() % 256) +
           ";" + std::to_string(r.next() % 256) + "m";
    out += static_cast<char>('a' + r.next() % 26);
  }
  out += "\x1b[0m";
}

void wide_line(std::string& out, Random& r) {
  for (int c = 0; c < 40; ++c) out += kWide[r.next() % 9];
}

// One frame of a process monitor: a header with meters, a table of rows in
// alternating colours with a selected row, a key bar; each line placed by
// cursor address and erased to its end.
void tui_frame(std::string& out, Random& r, int frame) {
  out += "\x1b[?25l";
  for (int row = 1; row <= 32; ++row) {
    out += "\x1b[" + std::to_string(row) + ";1H";
    if (row <= 4) {
      const int filled = static_cast<int>(r.next() % 40);
      out += "  \x1b[1;36m" + std::to_string(row - 1) + "\x1b[0m[\x1b[32m";
      out.append(static_cast<std::size_t>(filled), '|');
      out += "\x1b[31m";
      out.append(static_cast<std::size_t>(40 - filled), '|');
      out +=
          "\x1b[0m] " + std::to_string(r.next() % 100) + "." + std::to_string(r.next() % 10) + "%";
    } else if (row == 5) {
      out += "\x1b[30;42m  PID USER      PRI  NI  VIRT   RES   SHR S CPU% MEM%   TIME+  Command";
    } else if (row == 32) {
      out +=
          "\x1b[0mF1\x1b[30;46mHelp  \x1b[0mF2\x1b[30;46mSetup \x1b[0mF3\x1b[30;46mSearch"
          "\x1b[0mF9\x1b[30;46mKill  \x1b[0mF10\x1b[30;46mQuit";
    } else {
      out += row == 6 + frame % 26 ? "\x1b[30;46m" : (row % 2 ? "\x1b[0m" : "\x1b[0;38;5;250m");
      out += std::to_string(1000 + r.next() % 9000) + " user       20   0  ";
      out += std::to_string(r.next() % 999) + "M  " + std::to_string(r.next() % 99) + "M ";
      out += "\x1b[1m" + std::string(r.word()) + "\x1b[22m " + r.word() + " --flag " + r.word();
    }
    out += "\x1b[K\x1b[0m";
  }
}

// The output mix the benchmark has always played: SGR colours, truecolor
// runs of words, CJK, plain text, in turn.
void mix_line(std::string& out, Random& r, int line) {
  switch (line % 4) {
    case 0:
      for (int w = 0; w < 10; ++w) {
        out += "\x1b[" + std::to_string(31 + r.next() % 7) + "m";
        out += r.word();
        out += "\x1b[0m ";
      }
      break;
    case 1:
      for (int w = 0; w < 8; ++w) {
        out += "\x1b[38;2;" + std::to_string(r.next() % 256) + ";" +
               std::to_string(r.next() % 256) + ";" + std::to_string(r.next() % 256) + "m";
        out += r.word();
        out += ' ';
      }
      out += "\x1b[0m";
      break;
    case 2:
      for (int w = 0; w < 40; ++w) out += kWide[r.next() % 5];
      break;
    default:
      ascii_line(out, r);
      break;
  }
}

}  // namespace

std::string make_workload(std::string_view kind, std::size_t bytes) {
  using Line = void (*)(std::string&, Random&);
  Line only = nullptr;
  if (kind == "ascii") only = ascii_line;
  if (kind == "sgr") only = sgr_line;
  if (kind == "truecolor") only = truecolor_line;
  if (kind == "cjk-emoji") only = wide_line;
  if (only == nullptr && kind != "mix" && kind != "tui") return {};

  std::string out;
  out.reserve(bytes + 4096);
  Random r;
  for (int line = 0; out.size() < bytes; ++line) {
    if (kind == "tui") {
      tui_frame(out, r, line);
      continue;
    }
    if (only != nullptr) {
      only(out, r);
    } else {
      mix_line(out, r, line);
    }
    out += "\r\n";  // every line scrolls once the screen is full
  }
  out += "\x1b[0m\x1b[2J\x1b[H";
  out += kEndMarker;
  return out;
}

}  // namespace morv_pty::bench
