// The screen model against tmux: every stream of the corpus is played in a
// tmux pane of the same size and fed to the model in small random pieces
// and in read-sized pieces; text, colours, cursor and modes must agree.
// Where tmux departs from xterm, the model follows xterm (second test).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "joined_emoji.hpp"
#include "morv_pty/terminal_screen.hpp"
#include "screen_diff.hpp"
#include "terminal_corpus.hpp"
#include "tmux_oracle.hpp"

namespace morv_pty {
namespace {

struct Pieces {
  const char* name;
  std::size_t smallest;
  std::size_t largest;
};
// Tiny pieces split every escape sequence and UTF-8 character somewhere;
// 4096 is what a reader gets from a busy program.
constexpr Pieces kPieces[] = {{"random 1-7 byte pieces", 1, 7}, {"4096-byte pieces", 4096, 4096}};

void feed_in_pieces(TerminalScreen& screen, const std::string& bytes, const Pieces& pieces,
                    unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> length(pieces.smallest, pieces.largest);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min(length(random), bytes.size() - at);
    screen.feed(std::string_view(bytes).substr(at, n));
    at += n;
  }
}

TmuxOracle& oracle() {
  static TmuxOracle instance;
  return instance;
}

}  // namespace

// Test names say which stream it is; the bytes are in the failure report.
void PrintTo(const CorpusStream& stream, std::ostream* os) { *os << stream.name; }

namespace {

class TerminalMatchesTmux : public ::testing::TestWithParam<CorpusStream> {};

// Faults of today's libvterm-based model that its replacement removes.
const std::map<std::string, std::string> kKnownModelFaults = {
    {"agent_redraw", "a UTF-8 character split between feeds becomes U+FFFD"},
    {"box_drawing", "a UTF-8 character split between feeds becomes U+FFFD"},
    {"emoji", "a UTF-8 character split between feeds becomes U+FFFD"},
    {"combining", "a UTF-8 character split between feeds becomes U+FFFD"},
    {"vim_on_screen", "a UTF-8 character split between feeds becomes U+FFFD"},
    {"cjk_wrap", "split UTF-8; writing over the right half of a wide character keeps its left"},
    {"sgr_forms", "SGR sub-parameters and underline colours misread"},
    {"cursor_moves", "no CSI s / CSI u cursor save and restore"},
    {"control_strings", "APC, PM and SOS bodies printed as text"},
    {"htop_on_screen", "erased cells keep the whole pen, not only the background"},
};

TEST_P(TerminalMatchesTmux, OnTheSameBytes) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  const CorpusStream& stream = GetParam();
  const auto want = oracle().show(stream.bytes, stream.rows, stream.cols);
  ASSERT_TRUE(want.has_value()) << want.error();
  const auto seed = static_cast<unsigned>(std::hash<std::string>{}(stream.name));
  for (const Pieces& pieces : kPieces) {
    TerminalScreen screen(stream.rows, stream.cols, TerminalScreen::kDefaultScrollback, {});
    feed_in_pieces(screen, stream.bytes, pieces, seed);
    const std::string diff =
        diff_screens(*want, screen.snapshot(), screen.alternate_screen(),
                     {.skip_last_column_style = !stream.last_column_departure.empty()});
    EXPECT_TRUE(diff.empty()) << stream.name << " (" << stream.rows << "x" << stream.cols
                              << ") fed in " << pieces.name << ":\n"
                              << diff << "  input: " << c_string(stream.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TerminalMatchesTmux, ::testing::ValuesIn(terminal_corpus()),
                         [](const ::testing::TestParamInfo<CorpusStream>& param) {
                           return param.param.name;
                         });

// Where tmux departs from xterm, which programs are written against, the
// model follows xterm. Each row also checks that tmux still departs.
std::string numbered_lines(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

// Four wide characters: columns 0-1, 2-3, 4-5 and 6-7.
const std::string kWide = "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe7\xac\xa6";

// Lines of 40 to 70 characters, each wrapping on a screen 30 wide, more of
// them than a screen holds; a prompt last.
std::string long_lines() {
  std::string out;
  for (int i = 0; i < 16; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    while (line.size() < static_cast<std::size_t>(40 + i * 2)) line += static_cast<char>('a' + i);
    out += line + "\r\n";
  }
  return out + "$ ";
}

// Twenty-five characters on 20 columns: a line wrapped into a second row.
const std::string kWrapped = std::string(20, 'A') + "aaaaa";
// One line over four rows of 20 columns.
const std::string kLongLine =
    std::string(20, 'X') + "x" + std::string(20, 'Y') + "y" + std::string(20, 'Z') + "z";

// A resize after the output: rows given up go to the scrollback and come back
// when the screen grows, lines that wrapped are joined and split again at
// the new width, on the screen and in the scrollback, and the cursor stays
// on its character.
TEST(TerminalMatchesTmuxAfterResize, KeepsTheLinesAndCursorTmuxKeeps) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  struct Case {
    const char* why;
    std::string bytes;
    std::uint16_t rows;
    std::uint16_t cols;
    TmuxOracle::Size to;
  };
  const std::string alternate = "\x1b[?1049h\x1b[H\x1b[2Jfull\r\nscreen";
  const Case cases[] = {
      {"fewer rows push the top lines into the scrollback",
       numbered_lines(40) + "$ ",
       10,
       30,
       {6, 30}},
      {"more rows bring lines back from the scrollback",
       numbered_lines(40) + "$ ",
       10,
       30,
       {16, 30}},
      {"fewer rows with blank rows below the cursor", numbered_lines(3) + "$ ", 10, 30, {5, 30}},
      {"more rows while nothing was scrolled off", numbered_lines(3) + "$ ", 10, 30, {14, 30}},
      {"fewer rows on the alternate screen", numbered_lines(20) + alternate, 10, 30, {6, 30}},
      {"more rows on the alternate screen", numbered_lines(20) + alternate, 10, 30, {14, 30}},
      {"more rows after leaving the alternate screen",
       numbered_lines(20) + alternate + "\x1b[?1049l",
       10,
       30,
       {14, 30}},
      {"faint, concealed and struck-through lines come back from the scrollback",
       [] {
         std::string s;
         for (int i = 0; i < 20; ++i)
           s += "\x1b[2mfaint\x1b[22m \x1b[8mhid\x1b[28m \x1b[1;9mstruck\x1b[m\r\n";
         return s + "$ ";
       }(),
       10,
       30,
       {16, 30}},
      {"more columns", numbered_lines(12) + "\x1b[44mabc\x1b[K", 10, 20, {10, 40}},
      {"fewer columns, every line still fitting", numbered_lines(12) + "$ ", 10, 30, {10, 12}},
      {"fewer rows and columns at once", numbered_lines(30) + "$ ", 10, 30, {7, 12}},
      {"fewer columns rewrap long lines, the scrollback's too", long_lines(), 10, 30, {10, 17}},
      {"more columns join wrapped lines again", long_lines(), 10, 30, {10, 47}},
      {"more columns and rows bring rewrapped lines back", long_lines(), 10, 30, {14, 61}},
      {"fewer columns with double-width characters and colours at the new margin",
       "\x1b[44m" + kWide + kWide + "ab" + kWide + "\x1b[m\r\n$ ",
       6,
       20,
       {6, 7}},
      {"fewer columns with the cursor inside a wrapped line",
       std::string(50, 'c') + "\x1b[2;5H",
       6,
       30,
       {6, 13}},
      {"fewer columns with a wrap pending at the margin", std::string(60, 'w'), 6, 30, {6, 20}},
      {"fewer columns on the alternate screen cut its lines",
       numbered_lines(3) + std::string(40, 'm') + alternate + std::string(25, 'a'),
       6,
       30,
       {6, 12}},
      // Only cells text was written to are rewrapped.
      {"blanks erased with a background colour after the text are not text: the line stays one "
       "row",
       "a\r\n\x1b[41mred\x1b[K\x1b[0m\r\nb\r\n",
       6,
       40,
       {6, 20}},
      {"rows erased with a background colour hold no text: a narrower screen keeps them",
       "top\r\n\x1b[44m\x1b[Jhello\x1b[0m",
       6,
       30,
       {6, 20}},
      {"blanks erased with a background colour come back from the scrollback, still not text",
       "\x1b[44mab\x1b[K\x1b[m\r\nb\r\nc",
       2,
       10,
       {3, 5}},
      {"cells erased within the text stay part of it",
       "abcdefghij\r\x1b[5C\x1b[41m\x1b[K\x1b[m\r\nxy",
       4,
       20,
       {4, 7}},
      {"inserting cells writes the row to the margin, so all of it is text",
       "x\r\n\x1b[5@\r\nxy",
       8,
       20,
       {8, 4}},
      {"the column a double-width character left when it wrapped is not text",
       kWide + kWide + kWide + kWide + "\xe6\xb5\x8b\xe8\xaf\x95\xe4\xb8\xad",
       4,
       33,
       {4, 40}},
      // A row erased whole, or moved in, starts a line of its own.
      {"EL 2 on the row a line wrapped into", kWrapped + "\x1b[2K\x1b[Gnew", 4, 20, {4, 30}},
      {"EL from the first column", kWrapped + "\r\x1b[K\rnew", 4, 20, {4, 30}},
      {"ED from the first column", kWrapped + "\r\x1b[Jnew", 4, 20, {4, 30}},
      {"ECH over the whole row", kWrapped + "\r\x1b[20Xnew", 4, 20, {4, 30}},
      {"ECH over part of the row leaves it joined", kWrapped + "\r\x1b[5Xnew", 4, 20, {4, 30}},
      {"DL of the row", kWrapped + "\x1b[M\rnew", 4, 20, {4, 30}},
      {"IL above the row", kWrapped + "\x1b[L\rnew", 4, 20, {4, 30}},
      {"IL of two rows ends the line of the row pushed below them as well",
       kLongLine + "\x1b[H\x1b[2L",
       8,
       20,
       {8, 30}},
      {"DL of two rows ends the line above them and the one above the blank rows",
       kLongLine + "\x1b[2;1H\x1b[2M",
       8,
       20,
       {8, 30}},
      {"SD in a scrolling region ends the line above the region and its first row's",
       kLongLine + "\x1b[2;7r\x1b[2;1H\x1b[2T",
       8,
       20,
       {8, 30}},
      {"a reverse index at the top ends the scrollback's line above the screen",
       kWrapped + "\r\n\x1b[H\x1bM",
       2,
       20,
       {2, 30}},
      {"a cursor past the text of its row goes to the end of its line's text",
       kWrapped + "\x1b[2;10H",
       4,
       20,
       {4, 30}},
      {"a join that stops short of a double-width character that does not fit ends the line there",
       "aaaabbbb\xe4\xb8\xad",
       4,
       4,
       {4, 9}},
      // A taller screen takes back only lines scrolled off since the screen
      // was last cleared.
      {"cleared by ED 2", numbered_lines(12) + "\x1b[H\x1b[2Jnew", 5, 20, {9, 20}},
      {"cleared by ED from the top left", numbered_lines(12) + "\x1b[H\x1b[Jnew", 5, 20, {9, 20}},
      {"lines scrolled off after the clear come back",
       numbered_lines(12) + "\x1b[H\x1b[2Jnew\r\nx1\r\nx2\r\nx3\r\nx4\r\nx5\r\nx6",
       5,
       20,
       {9, 20}},
      {"clearing a screen without text keeps the lines scrolled off before",
       numbered_lines(8) + "\r\n\r\n\r\n\r\n\r\n\x1b[2J",
       5,
       20,
       {9, 20}},
  };
  std::vector<TmuxOracle::Pending> played;
  for (const Case& c : cases) {
    auto pending = oracle().start(c.bytes, c.rows, c.cols);
    ASSERT_TRUE(pending.has_value()) << pending.error();
    played.push_back(*pending);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto want = oracle().finish(played[i], c.to);
    ASSERT_TRUE(want.has_value()) << want.error();
    for (const Pieces& pieces : kPieces) {
      TerminalScreen screen(c.rows, c.cols, TerminalScreen::kDefaultScrollback, {});
      feed_in_pieces(screen, c.bytes, pieces, 11);
      screen.resize(c.to.rows, c.to.cols);
      const std::string diff = diff_screens(*want, screen.snapshot(), screen.alternate_screen());
      EXPECT_TRUE(diff.empty()) << c.why << " (" << c.rows << "x" << c.cols << " to " << c.to.rows
                                << "x" << c.to.cols << "), " << pieces.name << ":\n"
                                << diff << "  input: " << c_string(c.bytes);
    }
  }
}

// Output and resizes in turn, then more output: every screen on the way as
// tmux shows it. What a taller screen takes back depends on the resizes
// before, and what comes after on the state a resize left.
TEST(TerminalMatchesTmuxAfterResize, ThroughAChainOfSizes) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  struct Step {
    std::string bytes;  // played before the resize
    TmuxOracle::Size to;
  };
  struct Case {
    const char* why;
    std::uint16_t rows;
    std::uint16_t cols;
    std::vector<Step> steps;
    std::string after = "";  // played after the last resize
  };
  const std::string ninety = std::string(90, 'A') + "\r\n";
  const std::string two_lines = "x\x1b[2J\x1b[H" + std::string(30, 'A') + "\r\n" +
                                std::string(30, 'B') + "\r\n\r\n\r\n\r\n\r\n\r\nend";
  const Case cases[] = {
      {"rows a narrower screen pushed off come back when it grows",
       6,
       20,
       {{ninety, {6, 10}}, {"", {12, 10}}}},
      {"after a clear, rows a narrower screen pushed off stay off when it grows",
       6,
       20,
       {{numbered_lines(8) + "\x1b[2J\x1b[H" + ninety, {6, 10}}, {"", {20, 10}}}},
      {"after a clear, lines of the scrollback split by a narrower screen count for the lines "
       "scrolled off since",
       6,
       20,
       {{two_lines, {6, 10}}, {"", {20, 10}}}},
      {"after a clear, lines joined by a wider screen count for fewer",
       6,
       10,
       {{two_lines, {6, 30}}, {"", {20, 30}}}},
      {"rows below the cursor given up to a lower screen do not come back",
       10,
       30,
       {{numbered_lines(3) + "$ \x1b[H", {4, 30}}, {"", {10, 30}}}},
      {"a new width alone keeps the scrolling region",
       6,
       20,
       {{"a\r\nb\x1b[1;3r\x1b[3;1H", {6, 30}}},
       "\r\nx\r\ny\r\nz"},
      {"new rows reset the scrolling region",
       6,
       20,
       {{"a\r\nb\x1b[1;3r\x1b[3;1H", {5, 30}}},
       "\r\nx\r\ny\r\nz"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    std::vector<TmuxOracle::Cut> cuts;
    for (const Step& step : c.steps) {
      bytes += step.bytes;
      cuts.push_back({bytes.size(), step.to});
    }
    bytes += c.after;
    const auto want = oracle().show_with_resizes(bytes, {c.rows, c.cols}, cuts);
    ASSERT_TRUE(want.has_value()) << want.error();
    for (const Pieces& pieces : kPieces) {
      TerminalScreen screen(c.rows, c.cols, TerminalScreen::kDefaultScrollback, {});
      for (std::size_t k = 0; k <= c.steps.size(); ++k) {
        const bool last = k == c.steps.size();
        feed_in_pieces(screen, last ? c.after : c.steps[k].bytes, pieces, 23);
        if (!last) screen.resize(c.steps[k].to.rows, c.steps[k].to.cols);
        EXPECT_EQ(diff_screens((*want)[k], screen.snapshot(), screen.alternate_screen()), "")
            << c.why << ", " << (last ? "at the end" : fmt::format("after resize {}", k + 1))
            << ", " << pieces.name << ", input: " << c_string(bytes);
      }
    }
  }
}

// Short streams where a program redraws what it showed: each played in a
// tmux pane, resized when the case says so, and compared with the model
// fed the same bytes.
TEST(TerminalMatchesTmux, RedrawsAndResizesOfShortStreams) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  struct Case {
    const char* why;
    std::string bytes;
    std::uint16_t rows;
    std::uint16_t cols;
    std::optional<TmuxOracle::Size> to;
  };
  const Case cases[] = {
      {"a program that leaves the alternate screen twice (texinfo's info) finds the cursor "
       "where it was before it entered",
       "$ info\r\n\x1b[?1049h\x1b[H\x1b[2Jpage\x1b[?1049l\x1b[6;1H\x1b[?1049l$ ", 6, 20,
       std::nullopt},
  };
  std::vector<TmuxOracle::Pending> played;
  for (const Case& c : cases) {
    auto pending = oracle().start(c.bytes, c.rows, c.cols);
    ASSERT_TRUE(pending.has_value()) << pending.error();
    played.push_back(*pending);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto want = oracle().finish(played[i], c.to);
    ASSERT_TRUE(want.has_value()) << want.error();
    for (const Pieces& pieces : kPieces) {
      TerminalScreen screen(c.rows, c.cols, TerminalScreen::kDefaultScrollback, {});
      feed_in_pieces(screen, c.bytes, pieces, 17);
      if (c.to) screen.resize(c.to->rows, c.to->cols);
      const std::string diff = diff_screens(*want, screen.snapshot(), screen.alternate_screen());
      EXPECT_TRUE(diff.empty()) << c.why << " (" << c.rows << "x" << c.cols << "), " << pieces.name
                                << ":\n"
                                << diff << "  input: " << c_string(c.bytes);
    }
  }
}

TEST(TerminalFollowsXterm, WhereTmuxDeparts) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  struct Case {
    const char* why;
    std::string bytes;
    std::string xterm_line;  // the first row of a 3x20 screen
    std::uint16_t cursor_row;
    std::uint16_t cursor_col;
  };
  const Case cases[] = {
      {"erase at the wrap point: the cursor is on the last column, so EL erases it (tmux "
       "keeps its cursor past the margin and erases nothing)",
       std::string(20, 'x') + "\x1b[K", std::string(19, 'x'), 0, 19},
      {"ECH at the wrap point erases the last column (tmux erases nothing)",
       std::string(20, 'e') + "\x1b[2X", std::string(19, 'e'), 0, 19},
      {"ICH at the wrap point inserts on the last column (tmux inserts nothing)",
       std::string(20, 'i') + "\x1b[@", std::string(19, 'i'), 0, 19},
      {"DCH at the wrap point deletes the last column (tmux deletes nothing)",
       std::string(20, 'p') + "\x1b[P", std::string(19, 'p'), 0, 19},
      {"REP wraps at the margin as printed characters do (tmux stops at the margin)",
       "\x1b[16Gz\x1b[5b", std::string(15, ' ') + "zzzzz", 1, 1},
      {"backspace with a wrap pending goes from the last column to the one before it (tmux "
       "goes to the last column)",
       std::string(20, 'y') + "\bZ", std::string(18, 'y') + "Zy", 0, 19},
      {"invalid UTF-8 shows U+FFFD for each maximal invalid subpart (tmux drops it)",
       "a\xff"
       "b\xe2\x82"
       "c",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"
       "c",
       0, 5},
      {"HPR and VPR move the cursor right and down (tmux ignores them)", "ab\x1b[3ac\x1b[1ed",
       "ab   c", 1, 7},
      {"CHT moves to the n-th next tab stop (tmux ignores it)", "a\x1b[2Ib",
       "a" + std::string(15, ' ') + "b", 0, 17},
      {"ICH of the whole rest of the line blanks it (tmux leaves the line as it was)",
       "abcdef\r\x1b[20@", "", 0, 0},
      {"ICH pushes what passes the margin off the line (tmux keeps the pushed text)",
       "abcdef\r\x1b[19@", std::string(19, ' ') + "a", 0, 0},
      {"with autowrap off, a wide character at the last column is written over the last two "
       "columns (tmux drops it)",
       "\x1b[?7l" + std::string(20, '-') + "\xe4\xb8\xad", std::string(18, '-') + "\xe4\xb8\xad", 0,
       19},
      {"EL from the right half of a wide character erases the whole character (tmux keeps it)",
       kWide + "\x1b[1;4H\x1b[K", "\xe4\xb8\xad", 0, 3},
      {"EL 1 up to the left half of a wide character erases the whole character (tmux leaves "
       "its right half)",
       kWide + "\x1b[1;3H\x1b[1K", "    \xe5\xad\x97\xe7\xac\xa6", 0, 2},
      {"ECH over one half each of two wide characters erases both (tmux keeps them)",
       kWide + "\x1b[1;2H\x1b[2X", "    \xe5\xad\x97\xe7\xac\xa6", 0, 1},
      {"ICH inside a wide character clears it, then shifts (tmux inserts after it)",
       kWide + "\x1b[1;4H\x1b[@", "\xe4\xb8\xad   \xe5\xad\x97\xe7\xac\xa6", 0, 3},
      {"ICH that pushes a wide character half past the margin clears it (tmux keeps its left "
       "half on the last column)",
       "abcdefghijklmnopq\xe4\xb8\xad\r\x1b[2@", "  abcdefghijklmnopq", 0, 0},
      {"DCH on the right half of a wide character clears its left half (tmux keeps it)",
       kWide + "\x1b[1;2H\x1b[P", " \xe6\x96\x87\xe5\xad\x97\xe7\xac\xa6", 0, 1},
      {"HT with a wrap pending stays on the last column and ends the pending wrap, so the "
       "next character overwrites it (tmux wraps it to the next line)",
       std::string(20, 'c') + "\tZ", std::string(19, 'c') + "Z", 0, 19},
      {"LF with a wrap pending ends it, so the next character goes to the last column of the "
       "next line (tmux wraps it to the line after)",
       std::string(20, 'l') + "\nY", std::string(20, 'l'), 1, 19},
      {"CUB with a wrap pending counts from the last column (tmux counts from one past it)",
       std::string(20, 'd') + "\x1b[2DW", std::string(17, 'd') + "Wdd", 0, 18},
      {"DECRC restores a pending wrap saved by DECSC, so the next character wraps (tmux "
       "drops it and overwrites the last column)",
       std::string(20, 'w') + "\x1b"
                              "7\x1b[H\x1b"
                              "8Z",
       std::string(20, 'w'), 1, 1},
      {"IL puts the cursor in the first column (tmux keeps its column)", "abc\x1b[L", "", 0, 0},
      {"DL puts the cursor in the first column (tmux keeps its column)", "abc\x1b[M", "", 0, 0},
      {"IL with the cursor above the scrolling region does nothing (tmux inserts lines from "
       "the cursor to the bottom of the screen)",
       "\x1b[2;3rabc\x1b[L", "abc", 0, 3},
      {"DL with the cursor above the scrolling region does nothing (tmux deletes lines from "
       "the cursor to the bottom of the screen)",
       "\x1b[2;3rabc\x1b[M", "abc", 0, 3},
      {"with origin mode on, DECSTBM homes the cursor to the top of the region (tmux: of the "
       "screen)",
       "\x1b[?6h\x1b[2;3r", "", 1, 0},
      {"each screen keeps its own saved cursor, so DECRC on the alternate screen with nothing "
       "saved there goes home (tmux restores the main screen's)",
       "x\x1b"
       "7\x1b[?47h\x1b"
       "8",
       "", 0, 0},
      {"leaving the alternate screen by 1049 restores the cursor as DECRC does, home when "
       "nothing was saved (tmux leaves it where it was)",
       "\x1b[?47hcm\x1b[?1049l", "", 0, 0},
      {"leaving the alternate screen by 1049 while on the main screen restores the cursor "
       "saved by DECSC, as DECRC does (tmux restores only one saved on entering by 1049)",
       "ab\x1b"
       "7\x1b[3;5H\x1b[?1049lX",
       "abX", 0, 3},
      {"DEC line drawing through G0 (capture-pane lists the letters tmux draws as lines)",
       "\x1b(0lqk\x1b(B"
       "q",
       "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90q", 0, 4},
      {"DEC line drawing through G1 with shift out and shift in (as above)", "\x1b)0x\x0ex\x0fx",
       "x\xe2\x94\x82x", 0, 3},
  };
  std::vector<TmuxOracle::Pending> played;
  for (const Case& c : cases) {
    auto pending = oracle().start(c.bytes, 3, 20);
    ASSERT_TRUE(pending.has_value()) << pending.error();
    played.push_back(*pending);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto tmux = oracle().finish(played[i]);
    ASSERT_TRUE(tmux.has_value()) << tmux.error();
    EXPECT_TRUE(plain_text(tmux->lines[0]) != c.xterm_line || tmux->cursor_y != c.cursor_row ||
                tmux->cursor_x != c.cursor_col)
        << "tmux now agrees with xterm, the case belongs in the corpus: " << c.why;
    for (const Pieces& pieces : kPieces) {
      TerminalScreen screen(3, 20, TerminalScreen::kDefaultScrollback, {});
      feed_in_pieces(screen, c.bytes, pieces, 7);
      const TerminalSnapshot s = screen.snapshot();
      EXPECT_EQ(plain_text(snapshot_line(s, 0)), c.xterm_line)
          << c.why << ", " << pieces.name << ", input " << c_string(c.bytes);
      EXPECT_EQ(s.cursor_row, c.cursor_row) << c.why << ", " << pieces.name;
      EXPECT_EQ(s.cursor_col, c.cursor_col) << c.why << ", " << pieces.name;
    }
  }
}

// A bash session at 80 columns (recordings/bash_resize.typescript: a
// full-width CJK run, a box-drawing line to the margin, a line of text
// wrapped at it, a typed command line) narrowed to 50 columns, widened to
// 100, then lowered to 10 rows: every screen on the way as tmux shows it.
TEST(TerminalMatchesTmuxAfterResize, ABashSessionRewrapsThroughEachResize) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  const std::string bytes = read_recording("bash_resize.typescript");
  ASSERT_FALSE(bytes.empty()) << "recording missing";
  const std::vector<TmuxOracle::Size> sizes = {{24, 50}, {24, 100}, {10, 100}};
  auto pending = oracle().start(bytes, 24, 80);
  ASSERT_TRUE(pending.has_value()) << pending.error();
  const auto want = oracle().finish_each(*pending, sizes);
  ASSERT_TRUE(want.has_value()) << want.error();
  for (const Pieces& pieces : kPieces) {
    TerminalScreen screen(24, 80, TerminalScreen::kDefaultScrollback, {});
    feed_in_pieces(screen, bytes, pieces, 13);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      screen.resize(sizes[i].rows, sizes[i].cols);
      EXPECT_EQ(diff_screens((*want)[i], screen.snapshot(), screen.alternate_screen()), "")
          << "at " << sizes[i].rows << "x" << sizes[i].cols << ", " << pieces.name;
    }
  }
}

// Where a recorded session took each size: "OFFSET ROWS COLS" per line, the
// first the size it started at.
std::vector<TmuxOracle::Cut> read_cuts(const std::string& file) {
  std::vector<TmuxOracle::Cut> cuts;
  std::istringstream lines(read_recording(file));
  std::size_t offset = 0;
  unsigned rows = 0;
  unsigned cols = 0;
  while (lines >> offset >> rows >> cols) {
    cuts.push_back({offset, {static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols)}});
  }
  return cuts;
}

// Shell sessions recorded while their pane took a chain of sizes
// (recordings/record_resizes.sh): bash and zsh printing long wrapped,
// coloured and CJK lines, clearing the screen and editing a command line
// longer than the pane, the shell redrawing after every resize. Played with
// the same resizes at the same bytes, then through a further chain of sizes
// drawn from a fixed seed: every screen on the way as tmux shows it.
TEST(TerminalMatchesTmuxAfterResize, ShellSessionsThroughChainsOfSizes) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  for (const std::string name : {"bash_resizes", "zsh_resizes"}) {
    const std::string bytes = read_recording(name + ".typescript");
    std::vector<TmuxOracle::Cut> cuts = read_cuts(name + ".sizes");
    ASSERT_FALSE(bytes.empty()) << name << ": recording missing";
    ASSERT_GT(cuts.size(), 1u) << name << ": sizes missing";
    const TmuxOracle::Size first = cuts.front().size;
    cuts.erase(cuts.begin());
    std::mt19937 random(38);
    std::uniform_int_distribution<int> rows(3, 40);
    std::uniform_int_distribution<int> cols(8, 120);
    for (int i = 0; i < 12; ++i) {
      cuts.push_back(
          {bytes.size(),
           {static_cast<std::uint16_t>(rows(random)), static_cast<std::uint16_t>(cols(random))}});
    }
    const auto want = oracle().show_with_resizes(bytes, first, cuts);
    ASSERT_TRUE(want.has_value()) << want.error();
    for (const Pieces& pieces : kPieces) {
      TerminalScreen screen(first.rows, first.cols, TerminalScreen::kDefaultScrollback, {});
      std::size_t from = 0;
      for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i].offset : bytes.size();
        feed_in_pieces(screen, bytes.substr(from, to - from), pieces, 19);
        from = to;
        std::string at = "at the end";
        if (i < cuts.size()) {
          screen.resize(cuts[i].size.rows, cuts[i].size.cols);
          at = fmt::format("after resize {} to {}x{} at byte {}", i + 1, cuts[i].size.rows,
                           cuts[i].size.cols, to);
        }
        const std::string diff = diff_screens((*want)[i], screen.snapshot(), false);
        EXPECT_EQ(diff, "") << name << ", " << at << ", " << pieces.name;
        if (!diff.empty()) break;  // what follows differs for the same reason
      }
    }
  }
}

// Emoji clusters as the agents count them: a zero-width-joiner sequence, or
// an emoji with VS16, is one character two columns wide, and one that does
// not fit before the margin goes to the next line whole, every member of it
// in the snapshot.
TEST(TerminalMatchesTmux, JoinedEmojiAreOneDoubleWidthCell) {
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  for (const JoinedEmoji& e : kJoinedEmoji) {
    // Twice on a line, then one column before the margin of the next.
    const std::string line = e.text + "x" + e.text + "|";
    const std::string bytes = line + "\r\n" + std::string(19, '.') + e.text + "y";
    const auto tmux = oracle().show(bytes, 4, 20);
    ASSERT_TRUE(tmux.has_value()) << tmux.error();
    for (const Pieces& pieces : kPieces) {
      TerminalScreen screen(4, 20, TerminalScreen::kDefaultScrollback, {});
      feed_in_pieces(screen, bytes, pieces, 3);
      const TerminalSnapshot s = screen.snapshot();
      const std::string at = std::string(e.name) + ", " + pieces.name;
      EXPECT_EQ(s.text(0, 0), e.text) << at;
      EXPECT_TRUE(s.at(0, 1).wide_continuation) << at;
      EXPECT_EQ(s.at(0, 2).contents, "x") << at;
      EXPECT_EQ(s.at(0, 5).contents, "|") << at;
      EXPECT_EQ(plain_text(snapshot_line(s, 1)), std::string(19, '.')) << at;
      EXPECT_EQ(s.text(2, 0), e.text) << at;
      EXPECT_EQ(s.at(2, 2).contents, "y") << at;
      EXPECT_EQ(s.cursor_row, 2) << at;
      EXPECT_EQ(s.cursor_col, 3) << at;
      const std::string diff = diff_screens(*tmux, s, false);
      if (*e.tmux_departure != 0) {
        EXPECT_NE(diff, "") << "tmux now shows the " << e.name << " as the model does";
      } else {
        EXPECT_EQ(diff, "") << at;
      }
    }
  }
}

// vttest's autowrap page, recorded from vttest 2.7 at 80x24 with the page
// before it: it asks for 80 columns to clear that page, then writes letters
// at both margins in a scrolling region, wrapping through backspaces, tabs
// and cursor moves at the right margin. vttest states what must appear:
// "The left/right margins should have letters in order". tmux splits some
// letter pairs over two lines (backspace from a pending wrap).
TEST(TerminalFollowsVttest, AutowrapPage) {
  const std::string bytes = read_recording("vttest_autowrap.typescript");
  ASSERT_FALSE(bytes.empty()) << "recording missing";
  std::vector<std::string> expected = {"Test of autowrap, mixing control and print characters.",
                                       "The left/right margins should have letters in order:"};
  // The region is rows 3 to 21; each pair ends with a line feed, so the
  // last 18 pairs stand above one blank line.
  for (char letter = 'I'; letter <= 'Z'; ++letter) {
    expected.push_back(letter + std::string(78, ' ') + static_cast<char>(letter - 'A' + 'a'));
  }
  expected.push_back("");
  expected.push_back("Push <RETURN>");
  expected.resize(24);
  ASSERT_TRUE(TmuxOracle::available()) << "tmux is needed as the reference terminal";
  const auto tmux = oracle().show(bytes, 24, 80);
  ASSERT_TRUE(tmux.has_value()) << tmux.error();
  std::vector<std::string> tmux_rows;
  for (const StyledLine& line : tmux->lines) tmux_rows.push_back(plain_text(line));
  EXPECT_NE(tmux_rows, expected) << "tmux now shows the page as vttest asks: compare with it";
  for (const Pieces& pieces : kPieces) {
    TerminalScreen screen(24, 80, TerminalScreen::kDefaultScrollback, {});
    feed_in_pieces(screen, bytes, pieces, 5);
    const TerminalSnapshot s = screen.snapshot();
    std::vector<std::string> rows;
    for (std::uint16_t row = 0; row < s.rows; ++row)
      rows.push_back(plain_text(snapshot_line(s, row)));
    EXPECT_EQ(rows, expected) << pieces.name;
  }
}

}  // namespace
}  // namespace morv_pty
