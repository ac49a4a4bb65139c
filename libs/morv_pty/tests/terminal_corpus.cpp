#include "terminal_corpus.hpp"

#include <fmt/format.h>

#include <cctype>
#include <sstream>

#include "morv_testing/files.hpp"

namespace morv_pty {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string at(int row, int col) { return fmt::format("\x1b[{};{}H", row, col); }

std::string rgb_fg(int r, int g, int b) { return fmt::format("\x1b[38;2;{};{};{}m", r, g, b); }

// A coding agent's screen: a framed prompt redrawn in place, a spinner
// rewritten on one line, coloured tool output and diff lines with
// backgrounds, the cursor hidden while it works.
std::string agent_redraw() {
  std::string s = "\x1b[?2004h\x1b[?25l";
  s += rgb_fg(215, 119, 87) + "\xe2\x9c\xbb" + "\x1b[0m Welcome to the agent!\r\n\r\n";
  const char* spinner[] = {"\xe2\xa0\x8b", "\xe2\xa0\x99", "\xe2\xa0\xb9", "\xe2\xa0\xb8",
                           "\xe2\xa0\xbc", "\xe2\xa0\xb4", "\xe2\xa0\xa6", "\xe2\xa0\xa7"};
  for (int turn = 0; turn < 6; ++turn) {
    s += "\x1b[1m\xe2\x8f\xba\x1b[22m Bash(ls -la src/)\r\n";
    s += "  \xe2\x8e\xbf  " + fmt::format("file_{}.cpp", turn) + "\r\n";
    s += "\x1b[48;2;34;92;43m+ added line " + std::to_string(turn) + "\x1b[K\x1b[0m\r\n";
    s += "\x1b[48;2;122;41;54m- removed line\x1b[K\x1b[0m\r\n";
    for (int tick = 0; tick < 12; ++tick) {
      s += "\r\x1b[2K" + rgb_fg(215, 119, 87) + spinner[tick % 8] + "\x1b[39m " +
           fmt::format("Thinking\xe2\x80\xa6 ({}s \xc2\xb7 \xe2\x86\x91 {} tokens)", tick,
                       tick * 37);
    }
    s += "\r\x1b[2K";
    // The prompt frame, drawn, then redrawn one line up with new text.
    s += "\xe2\x95\xad" + repeat("\xe2\x94\x80", 98) + "\xe2\x95\xae\r\n";
    s += "\xe2\x94\x82 > " + std::string("fix the failing test") + std::string(95 - 20, ' ') +
         "\xe2\x94\x82\r\n";
    s += "\xe2\x95\xb0" + repeat("\xe2\x94\x80", 98) + "\xe2\x95\xaf\r\n";
    s += "\x1b[2m  ? for shortcuts\x1b[0m";
    s += "\r\x1b[3A\x1b[J";
  }
  s += "\x1b[?25h\xe2\x94\x82 > \x1b[7m \x1b[27m";
  return s;
}

std::string box_drawing() {
  std::string s;
  s += "\xe2\x94\x8c" + repeat("\xe2\x94\x80", 8) + "\xe2\x94\xac" + repeat("\xe2\x94\x80", 8) +
       "\xe2\x94\x90\r\n";
  s += "\xe2\x94\x82 name   \xe2\x94\x82 size   \xe2\x94\x82\r\n";
  s += "\xe2\x94\x9c" + repeat("\xe2\x94\x80", 8) + "\xe2\x94\xbc" + repeat("\xe2\x94\x80", 8) +
       "\xe2\x94\xa4\r\n";
  s += "\xe2\x94\x94" + repeat("\xe2\x94\x80", 8) + "\xe2\x94\xb4" + repeat("\xe2\x94\x80", 8) +
       "\xe2\x94\x98\r\n";
  s += "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xe2\x96\x88\xe2\x96\x93\xe2\x96\x92\xe2\x96\x91 "
       "\xe2\x94\x83\xe2\x94\x81\r\n";
  return s;
}

std::string cjk_wrap() {
  // 21 columns: the eleventh wide character no longer fits and wraps.
  std::string s = repeat("\xe4\xb8\xad\xe6\x96\x87", 6) + "\r\n";
  s += "a" + repeat("\xe5\xad\x97", 12) + "\r\n";
  // Writing over either half of a wide character blanks the other half.
  s += "\xe6\xb5\x8b\xe8\xaf\x95\xe6\xb5\x8b\xe8\xaf\x95\x1b[2Dx\x1b[3Gy\r\n";
  s += "\xef\xbc\xa1\xef\xbc\xa2 \xea\xb0\x80\xeb\x82\x98 \xe3\x81\x8b\xe3\x81\xaa "
       "\xe3\x82\xab\xe3\x83\x8a\r\n";
  return s;
}

std::string emoji() {
  std::string s;
  s += "\xf0\x9f\x9f\xa2 ok \xf0\x9f\x9f\xa1 wait \xf0\x9f\xa7\xa0 think \xf0\x9f\xa5\xb3 "
       "\xf0\x9f\xab\xa1 \xe2\x9c\x85 done \xf0\x9f\x9a\x80\r\n";
  s += "\xe2\x9a\xa0 warn \xe2\x9c\x94 \xe2\x9d\xaf \xe2\x98\x85 "
       "\xf0\x9f\xa4\xbb\xf0\x9f\xa5\x86|\r\n";
  s += "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa|\r\n";
  s += repeat("\xf0\x9f\x98\x80", 60) + "\r\n";
  return s;
}

std::string combining() {
  std::string s;
  s += "e\xcc\x81 a\xcc\x88\xcc\xa3 n\xcc\x83|\r\n";
  s += "zero\xe2\x80\x8bwidth|\r\n";
  s += "\xed\x95\x9c\xea\xb8\x80 \xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88|\r\n";
  s += "\xe1\x84\x80\xe1\x85\xa1 | \xd7\x90\xd6\xb8|\r\n";
  return s;
}

std::string erase() {
  std::string s = "\x1b#8";  // fill with E
  s += at(2, 5) + "\x1b[41m\x1b[K";
  s += at(3, 5) + "\x1b[42m\x1b[1K";
  s += at(4, 5) + "\x1b[43m\x1b[2K";
  s += at(5, 3) + "\x1b[7;4;31m\x1b[5X\x1b[0m";
  s += at(6, 10) + "\x1b[44m\x1b[3X\x1b[0mz";
  s += at(8, 7) + "\x1b[45m\x1b[1J";
  s += at(10, 12) + "\x1b[46m\x1b[0J";
  s += "\x1b[0m" + at(9, 4) + "\x1b[48;2;10;20;30m\x1b[6X";
  s += "\x1b[0m" + at(1, 1) + "top";
  return s;
}

std::string insert_delete() {
  std::string s;
  for (int i = 0; i < 10; ++i) s += fmt::format("line {} abcdefghij\r\n", i);
  s += at(1, 3) + "\x1b[44m\x1b[4@\x1b[0m";
  s += at(2, 3) + "\x1b[2P";
  s += at(3, 1) + "\x1b[42m\x1b[2L\x1b[0m";
  s += at(6, 1) + "\x1b[1M";
  s += at(8, 5) + "\x1b[4hINS\x1b[4l";
  s += at(9, 18) + "\x1b[10P";
  s += at(10, 1) + "\x1b[5@";
  return s;
}

std::string scroll_region() {
  std::string s;
  for (int i = 1; i <= 12; ++i) s += at(i, 1) + fmt::format("row {}", i);
  s += "\x1b[4;9r";  // the cursor goes home
  s += "home";
  s += at(9, 1) + "\x1b[41m\r\nscrolled in\r\nagain\x1b[0m";
  s += at(4, 1) + "\x1bM\x1bMreversed";
  s += "\x1b[2S\x1b[1T";
  s += at(6, 1) + "\x1b[L";
  s += "\x1b[?6h" + at(1, 1) + "origin\x1b[20;1Hclamped\x1b[?6l";
  s += "\x1b[r" + at(12, 1) + "\x1b[2Sbottom";
  // A region of one line and an invalid one (top below bottom) are ignored.
  s += "\x1b[5;5r\x1b[9;3r" + at(12, 1) + "\n\n" + "end";
  return s;
}

std::string sgr_forms() {
  const char* forms[] = {
      "\x1b[1;3;4;7;31;44m",
      "\x1b[38;5;200;48;2;1;2;3m",
      "\x1b[38:2::10:20:30m",
      "\x1b[38:2:10:20:30m",
      "\x1b[48:5:100m",
      "\x1b[3m\x1b[58;2;255;0;0m",
      "\x1b[3;31m\x1b[58;5;196m",
      "\x1b[4:3m",
      "\x1b[4:0m",
      "\x1b[21m",
      "\x1b[1;2m\x1b[22m",
      "\x1b[90;107m",
      "\x1b[1m\x1b[m",
      "\x1b[;1m",
      "\x1b[31;m",
      "\x1b[7m\x1b[27m",
      "\x1b[4m\x1b[24m",
      "\x1b[3m\x1b[23m",
      "\x1b[38;5;9m",
      "\x1b[53;9;8;5m",
      "\x1b[39;49m",
      "\x1b[38;2;1;2;3;1m",
      "\x1b[48;5;16;38;5;231m",
      "\x1b[00031m",
  };
  std::string s;
  int row = 1;
  for (const char* form : forms) {
    s += at(row++, 1) + "\x1b[0m" + "\x1b[31;42m" + form + "Xx" + "\x1b[0m|";
  }
  return s;
}

std::string alternate_screen(bool leave) {
  std::string s = "main line one\r\nmain \x1b[32mgreen\x1b[0m\r\n$ vim";
  s += "\x1b[?1049h\x1b[H\x1b[2J\x1b[?1h\x1b=";
  for (int i = 1; i <= 31; ++i) s += at(i, 1) + "~";
  s += at(32, 1) + "\x1b[7m\"file\" 0L, 0B\x1b[0m" + at(1, 1) + "text in the alternate screen";
  if (leave) s += "\x1b[?1l\x1b>\x1b[?1049l after";
  s += "\x1b[?47h\x1b[?47l\x1b[?1047h1047\x1b[?1047l";
  return s;
}

std::string tabs() {
  std::string s = "a\tb\tc\td\r\n";
  s += "\x1b[3g" + at(2, 5) + "\x1bH" + at(2, 15) + "\x1bH" + "\r\tx\ty\tz\r\n";
  s += at(3, 30) + "\x1bH" + at(3, 45) + "\x1bH" + "\rfoo\t\tbar\x1b[Zq\x1b[3Zr\r\n";
  s += "\x1b[g" + at(4, 10) + std::string(10, 'w') + "\t\t\t\t\t\t" + "end";
  return s;
}

std::string wrap() {
  std::string s = std::string(100, 'a') + "\r\nfull line then CR LF: no empty line\r\n";
  s += std::string(100, 'b') + "wrapped\r\n";
  s += "\x1b[?7l" + std::string(110, 'c') + "\x1b[?7h\r\n";
  s += std::string(99, 'd') + "\xe4\xb8\xad" + "e\r\n";
  s += std::string(100, 'f') + "\x1b[A up";
  return s;
}

std::string cursor_moves() {
  std::string s = at(10, 10) + "\x1b[3Aa\x1b[2Bb\x1b[5Cc\x1b[4Dd\x1b[2Ee\x1b[Ff";
  s += "\x1b[20Gg\x1b[15dh\x1b[3;7fi\x1b[999;999Hj\x1b[999Ak\x1b[999Dl\x1b[0Cm";
  s += at(20, 20) +
       "\x1b[1;32m\x1b"
       "7" +
       at(1, 1) +
       "\x1b[0mmoved\x1b"
       "8saved";
  s += at(21, 5) + "\x1b[s" + at(2, 2) + "\x1b[u" + "csi-s";
  s += at(22, 1) + "x\x1b[3b" + "|\x1b[2b";
  s += at(23, 1) + "zz\x1b[5`yy";
  return s;
}

std::string control_strings() {
  std::string s = "\x1b]0;window title\a\x1b]2;title\x1b\\one|";
  s += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\two|";
  s += "\x1b^private message\x1b\\three|";
  s += "\x1bXstart of string\x1b\\four|";
  s += "\x1bP+q544e\x1b\\five|";
  s += "\x1b]8;;https://example.com\x1b\\link\x1b]8;;\x1b\\|";
  s += "\x1b]133;A\a\x1b]7;file:///tmp\a\x1b]4;1;?\a\x1b]10;?\a\x1b]11;?\x1b\\six|";
  s += "\r\n\x1b[31\x18m cancelled\x1b[0m|\x1b[32\x1am substituted\x1b[0m|";
  s += "\r\n\x1b[?1;2c\x1b[>c\x1b[c\x1b[6n\x1b[?6n after queries";
  return s;
}

std::string c0_controls() {
  std::string s = "abc\bX\b\bY\r\n";
  s += "bell\a|nul";
  s += '\0';
  s += "|\r\n";
  s += "down\x0bvt\x0c"
       "ff\r\n";
  s += "\x1b"
       "D index\x1b"
       "E next line\x1b"
       "M reverse";
  s += "\x1b[2;5H\b\b\b\b\b\bleft";
  return s;
}

std::string scroll_many() {
  std::string s;
  for (int i = 0; i < 300; ++i) {
    s += fmt::format("\x1b[3{}m{:04}\x1b[0m {}\r\n", i % 8, i,
                     std::string(static_cast<std::size_t>(i % 90), '.'));
  }
  return s + "tail";
}

// Editing around wide characters: a cursor moved into the right half,
// backspace over one, combining marks after one, one that no longer fits.
// (Erasing or inserting on one half is among the xterm cases.)
std::string wide_edit() {
  const std::string zh = "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe7\xac\xa6";  // four wide
  std::string s;
  s += at(6, 1) + zh + "\b\bx";
  s += at(7, 1) + zh + at(7, 2) + "\xcc\x81";
  s += at(8, 1) + "\xe4\xb8\xad\xcc\x81\xe6\x96\x87|";
  s += at(9, 27) + zh + "|";  // the third one no longer fits on a 30-column line
  s += at(11, 1) + std::string(30, '=') + "\xcc\x81";  // joins the last cell, wrap pending
  s += at(12, 1) + "ab\x1b[2D\x1b[4@" + zh;
  return s;
}

// The cursor at the margins: a move right and a return with a wrap pending,
// index and reverse index at the edges of a scrolling region, lines fed
// below a region that do not scroll it, origin mode with saved cursors.
std::string margins() {
  std::string s;
  for (int i = 1; i <= 12; ++i) s += at(i, 1) + fmt::format("{:02}", i);
  s += at(1, 1) + std::string(30, 'a') + "\x1b[C" + "X";
  s += at(2, 1) + std::string(30, 'b') + "\rY";
  s += "\x1b[6;9r" + at(9, 5) +
       "\x1b"
       "D\x1b"
       "Dlow" +
       at(6, 5) + "\x1bMhigh";
  s += at(11, 3) + "\n\n\n\nbelow";
  s += "\x1b[?6h\x1b[2;3Horg\x1b"
       "7\x1b[?6l" +
       at(1, 20) +
       "\x1b"
       "8saved";
  s += "\x1b[r" + at(12, 27) + "end\x1b[?1049h\x1b[?1049l+";
  s += at(10, 10) +
       "\x1b[2 q\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;31mP\x1b[m\x1b[3J\x1b[0;0Hq";
  return s;
}

// Emoji as agents print them: with a presentation selector, skin tones,
// flags, keycaps and joined families.
std::string emoji_sequences() {
  std::string s;
  s += "\xe2\x9a\xa0\xef\xb8\x8f warn|\r\n";
  s += "\xe2\x9c\x94\xef\xb8\x8f ok|\r\n";
  s += "1\xef\xb8\x8f\xe2\x83\xa3 keycap|\r\n";
  s += "\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbb\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbf|\r\n";
  s += "\xf0\x9f\x87\xaf\xf0\x9f\x87\xb5\xf0\x9f\x87\xba\xf0\x9f\x87\xb8|\r\n";
  s += "\xe2\x98\x80\xef\xb8\x8e text|\r\n";
  return s;
}

// Modes and requests a coding agent's interface sends around its frames:
// synchronized output, keyboard protocols, focus reports, notifications,
// mode queries, a title with non-ASCII text. None of them may print.
std::string agent_modes() {
  std::string s = "\x1b[?2026h\x1b[>1u\x1b[?1004h\x1b[>4;2m\x1b[?u\x1b[?2026$p";
  s += "\x1b]0;\xe2\x9c\xb3 agent\a\x1b]9;turn done\a\x1b]777;notify;title;body\x1b\\";
  s += "frame one\x1b[?2026l\r\n";
  s += "\x1b[?2026h\x1b[1A\x1b[2Kframe two\r\n\x1b[?2026l\x1b[<u\x1b[?1004l\x1b[>4m";
  s += "\x1b[?25l\x1b[?12h\x1b[?12l\x1b[?1000h\x1b[?1006h\x1b[?1000l\x1b[?1006l\x1b[?25h$ ";
  return s;
}

// A React-style renderer's redraw: erase the previous frame line by line
// upwards, then print the new one; frames taller than the screen scroll.
std::string erase_upwards_redraw() {
  std::string s;
  int previous = 0;
  for (int frame = 0; frame < 8; ++frame) {
    for (int i = 0; i < previous; ++i) s += "\x1b[2K\x1b[1A";
    if (previous > 0) s += "\x1b[2K\x1b[G";
    const int lines = 3 + frame * 2;
    for (int i = 0; i < lines; ++i) {
      s += fmt::format("\x1b[3{}m\xe2\x97\x8f\x1b[39m frame {} line {}", i % 7 + 1, frame, i);
      if (i + 1 < lines) s += "\r\n";
    }
    previous = lines - 1;
  }
  return s;
}

// An inline viewport kept at the bottom: history is inserted above it by
// scrolling a region that ends just above the viewport, then the viewport
// is redrawn below.
std::string inline_viewport() {
  std::string s;
  for (int step = 0; step < 12; ++step) {
    s += "\x1b[?2026h\x1b[1;9r\x1b[9;1H";
    for (int i = 0; i < 2; ++i) {
      s += fmt::format("\r\n\x1b[1m\xe2\x80\xa2\x1b[22m history {}.{} \x1b[2mdim\x1b[22m", step, i);
    }
    s += "\x1b[r";
    s += at(10, 1) + "\x1b[38;2;90;90;90m" + repeat("\xe2\x94\x80", 30) + "\x1b[39m";
    s += at(11, 1) + "\x1b[2K> " + std::string(static_cast<std::size_t>(step), 'x');
    s += at(12, 1) + "\x1b[2K\x1b[2m  ? for shortcuts\x1b[22m" + at(11, 3 + step) + "\x1b[?2026l";
  }
  return s;
}

std::string reset() {
  return "before\x1b[31m\x1b[?25l\x1b[?1h\x1b[5;10r\x1b"
         "cafter";
}

// Hint text as the agents print it: faint, faint inside bold and the other
// way round (22 ends both), concealed and struck-through runs, each ended by
// its own reset; then enough lines that some leave through the scrollback.
std::string faint_conceal() {
  std::string s;
  for (int i = 0; i < 8; ++i) {
    s += "\x1b[2m  ? for shortcuts\x1b[22m plain \x1b[1;2mboth\x1b[22m none\r\n";
    s += "\x1b[8msecret\x1b[28m shown \x1b[9mgone\x1b[29m kept \x1b[2;8;9mall\x1b[0m\r\n";
    s += "\x1b[2;31;44mdim red on blue\x1b[K\x1b[m\r\n";
  }
  return s + "\x1b[2m\xe4\xb8\xad\xe6\x96\x87 faint wide\x1b[m";
}

std::string modes() { return "\x1b[?1h\x1b[?25l\x1b[?2004hmodes on\x1b[?2004l"; }

}  // namespace

std::vector<CorpusStream> terminal_corpus() {
  std::vector<CorpusStream> out = {
      {"agent_redraw", agent_redraw()},
      {"box_drawing", box_drawing()},
      {"cjk_wrap", cjk_wrap(), 10, 21},
      {"emoji", emoji()},
      {"combining", combining()},
      {"erase", erase(), 12, 30},
      {"insert_delete", insert_delete(), 12, 30},
      {"scroll_region", scroll_region(), 12, 30},
      {"sgr_forms", sgr_forms()},
      {"alternate_screen", alternate_screen(false)},
      {"alternate_screen_left", alternate_screen(true)},
      {"tabs", tabs(), 6, 60},
      {"wrap", wrap()},
      {"cursor_moves", cursor_moves()},
      {"control_strings", control_strings()},
      {"c0_controls", c0_controls(), 6, 20},
      {"scroll_many", scroll_many()},
      {"wide_edit", wide_edit(), 12, 30},
      {"margins", margins(), 12, 30},
      {"emoji_sequences", emoji_sequences()},
      {"agent_modes", agent_modes(), 6, 40},
      {"erase_upwards_redraw", erase_upwards_redraw(), 12, 40},
      {"inline_viewport", inline_viewport(), 12, 30},
      {"reset", reset(), 10, 30},
      {"modes", modes(), 4, 20},
      {"faint_conceal", faint_conceal(), 10, 40},
  };
  // Each recording whole, and up to where the program leaves the alternate
  // screen, to compare its own last screen too.
  for (const std::string name : {"vim", "less", "top", "htop"}) {
    const std::string bytes = read_recording(name + ".typescript");
    if (bytes.empty()) continue;
    // top pads its lines to the margin in reverse video or bold, then erases
    // to the end of the line with the wrap pending.
    const std::string departure =
        name == "top" ? "erase at the wrap point (xterm erases the last column)" : "";
    out.push_back({name, bytes, 32, 100, departure});
    const std::size_t leave = bytes.rfind("\x1b[?1049l");
    if (leave != std::string::npos)
      out.push_back({name + "_on_screen", bytes.substr(0, leave), 32, 100, departure});
  }
  return out;
}

std::string read_recording(const std::string& file) {
  return morv_testing::read_file(std::string(MORV_PTY_TEST_DATA) + "/" + file);
}

std::string c_string(const std::string& bytes, std::size_t limit) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      // A hex escape swallows following hex digits: break the literal.
      if (out.size() > 4 && out[out.size() - 4] == '\\' && out[out.size() - 3] == 'x' &&
          std::isxdigit(c)) {
        out += "\" \"";
      }
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  if (bytes.size() > limit)
    out += fmt::format("\"... ({} bytes)", bytes.size());
  else
    out += "\"";
  return out;
}

}  // namespace morv_pty
