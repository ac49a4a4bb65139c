// Random program output against the screen model: random bytes and random
// well-formed sequences, fed in random pieces, with resizes down to one cell
// and up to 1000 x 1000 between feeds and double-width characters aimed at
// the last column. Every run must end, keep every snapshot consistent (and
// one taken again into an old copy equal to a fresh one), and
// keep memory within what the screen size and the scrollback allow. The
// amount of input is fixed (no clock), small enough to run under the
// address and undefined-behaviour sanitizers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "emulator.hpp"
#include "screen_checks.hpp"

namespace morv_pty {
namespace {

constexpr std::size_t kScrollback = 300;

class OutputGenerator {
 public:
  explicit OutputGenerator(unsigned seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string random_bytes(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(below(256)));
    return out;
  }

  std::string param() {
    switch (below(6)) {
      case 0:
        return "";
      case 1:
        return std::to_string(below(5000000));
      default:
        return std::to_string(below(300));
    }
  }

  std::string params(int max) {
    std::string out;
    const int n = below(max + 1);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += below(4) == 0 ? ":" : ";";
      out += param();
    }
    return out;
  }

  std::string string_body(int max) {
    std::string out;
    const int n = below(max);
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(0x20 + below(0x60)));
    if (below(8) == 0) out += "\xe4\xb8\xad";
    return out;
  }

  std::string terminator() {
    const char* ends[] = {"\x07", "\x1b\\", "\x18", "\x1b[m", ""};
    return ends[below(5)];
  }

  std::string sequence() {
    static const char* const kChars[] = {
        "\xe4\xb8\xad", "\xf0\x9f\x9f\xa2", "\xf0\x9f\xa7\xa0", "\xcc\x81",     "\xe2\x80\x8b",
        "\xef\xb8\x8f", "\xe2\x80\x8d",     "\xe1\x85\xa0",     "\xe0\xa4\x83", "\xe2\x94\x80",
        "\xe2\x9a\xa0", "\xc3\xa9",         "\xe2\x82",         "\x80",         "\xf4\x90\x80\x80",
        "\xc2\x9b",     "\xc2\x9d",         "\xc2\x90",         "\xc2\x85",     "\xc2\x8d"};
    static const char kFinals[] = "@ABCDEFGHIJKLMPSTXZ`abcdefghlmnqrstu";
    static const char* const kEscapes[] = {"7", "8",  "D",  "E",  "H",  "M",  "c", "=",
                                           ">", "#8", "(0", "(B", ")0", "(A", "N", "\\"};
    static const char* const kModes[] = {"1",    "6",    "7",    "25",   "47",
                                         "1047", "1048", "1049", "2004", "1000"};
    switch (below(16)) {
      case 0:
        return std::string(static_cast<std::size_t>(1 + below(120)),
                           static_cast<char>('a' + below(26)));
      case 1:
        return kChars[below(20)];
      case 2:
        return std::string(1, static_cast<char>(below(32)));
      case 3: {
        const char markers[] = {0, 0, 0, '?', '>', '<', '='};
        std::string s = "\x1b[";
        if (const char m = markers[below(7)]) s.push_back(m);
        s += params(8);
        if (below(10) == 0) s.push_back(static_cast<char>(0x20 + below(16)));
        s.push_back(kFinals[below(static_cast<int>(sizeof kFinals) - 1)]);
        return s;
      }
      case 4:
        return "\x1b[" + params(12) + "m";
      case 5: {
        const char* forms[] = {
            "38;2;", "48;2;", "38:2::", "48:2:", "38;5;", "38:5:", "58;2;", "58:5:"};
        return std::string("\x1b[") + forms[below(8)] + params(5) + "m";
      }
      case 6:
        return std::string("\x1b") + kEscapes[below(16)];
      case 7:
        return std::string("\x1b[") + (below(4) == 0 ? "" : "?") + kModes[below(10)] +
               (below(2) ? "h" : "l");
      case 8:
        return "\x1b[" + std::to_string(below(1100)) + ";" + std::to_string(below(1100)) + "r";
      case 9:
        return "\x1b]" +
               std::string(below(2)   ? "0;"
                           : below(2) ? "11;?"
                                      : "52;c;") +
               string_body(6000) + terminator();
      case 10: {
        const char* intros[] = {"\x1bP", "\x1b_", "\x1b^", "\x1bX"};
        return intros[below(4)] + string_body(3000) + terminator();
      }
      case 11:  // a double-width character aimed at the last column
        return "\x1b[" + std::to_string(below(1001)) + ";" + std::to_string(990 + below(20)) + "H" +
               (below(2) ? "\xe4\xb8\xad" : "\xf0\x9f\x9f\xa2") + (below(2) ? "\xcc\x81" : "");
      case 12:
        return "x\x1b[" + std::to_string(below(20) == 0 ? 65535 : below(2000)) + "b";
      case 13:
        return "\r\n";
      case 14:
        return random_bytes(1 + below(16));
      default:
        return "\x1b[" + std::to_string(below(1001)) + ";" + std::to_string(below(1001)) + "H";
    }
  }

  std::string chunk() {
    if (below(5) == 0) return random_bytes(1 + below(2000));
    std::string out;
    const int n = 1 + below(40);
    for (int i = 0; i < n; ++i) out += sequence();
    return out;
  }

 private:
  std::mt19937 rng_;
};

// What a screen may hold: two grids of this size (with room for combining
// characters on some cells), the scrollback's lines at the widest width
// seen, and the parser's bounded string.
std::size_t memory_bound(int rows, int cols, int widest) {
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  return 2 * cells * 2 * sizeof(Cell) + 2 * static_cast<std::size_t>(rows) * 256 +
         kScrollback * (static_cast<std::size_t>(widest) * 24 + 64) + (1u << 20);
}

TEST(TerminalFuzz, RandomOutputAndResizesKeepTheScreenWhole) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    OutputGenerator gen(seed);
    Emulator emulator(24, 80, kScrollback, TerminalTheme{});
    // Taken again and again into one copy, as the terminal pane does.
    TerminalSnapshot reused;
    int widest = 80;
    for (int step = 0; step < 160; ++step) {
      const std::string input = gen.chunk();
      std::string replies;
      for (std::size_t at = 0; at < input.size();) {
        const std::size_t piece =
            static_cast<std::size_t>(1 + gen.below(gen.below(4) == 0 ? 4096 : 8));
        emulator.feed(std::string_view(input).substr(at, piece), replies);
        at += piece;
      }
      // Resizes: now and then a random size, one cell wide or high, or a
      // single cell; twice per run the largest screen, for a few chunks.
      if (step % 80 == 40) {
        emulator.resize(1000, 1000);
        widest = 1000;
      } else if (step % 80 == 43 || gen.below(12) == 0) {
        const int kind = gen.below(4);
        const int rows = kind == 0 ? 1 : 1 + gen.below(60);
        const int cols = kind == 0 || kind == 1 ? 1 : 1 + gen.below(200);
        emulator.resize(rows, cols);
        widest = std::max(widest, cols);
      }
      ASSERT_LE(emulator.memory_bytes(), memory_bound(emulator.rows(), emulator.cols(), widest))
          << "seed " << seed << ", step " << step;
      if (emulator.rows() * emulator.cols() <= 5000) {
        const TerminalSnapshot fresh = emulator.snapshot();
        ASSERT_TRUE(testing::is_consistent(fresh)) << "seed " << seed << ", step " << step;
        emulator.snapshot_into(reused);
        ASSERT_EQ(reused.cells, fresh.cells) << "seed " << seed << ", step " << step;
        ASSERT_EQ(reused.long_texts, fresh.long_texts) << "seed " << seed << ", step " << step;
      }
    }
    // Back to an ordinary size, the large screens' memory is given back.
    emulator.resize(24, 80);
    EXPECT_TRUE(testing::is_consistent(emulator.snapshot()));
    EXPECT_LE(emulator.memory_bytes(), memory_bound(24, 80, widest)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace morv_pty
