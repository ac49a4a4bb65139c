#include "tmux_oracle.hpp"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "morv_testing/files.hpp"

extern char** environ;

namespace morv_pty {
namespace {

// Plays the file in raw mode and copies everything tmux answers into the
// replies file; the status report asked for last marks the end.
constexpr const char* kPlayer =
    "stty raw -echo\n"
    "exec 3<&0\n"
    "cat <&3 > \"$2\" &\n"
    "cat \"$1\"\n"
    "printf '\\033[5n'\n"
    "exec sleep 300\n";
constexpr std::string_view kEndReply = "\x1b[0n";

// Plays the files "$1.0", "$1.1", ... in turn, each once "$1.N.go" exists,
// each followed by a status report.
constexpr const char* kSegmentPlayer =
    "stty raw -echo\n"
    "exec 3<&0\n"
    "cat <&3 > \"$2\" &\n"
    "i=0\n"
    "while [ -e \"$1.$i\" ]; do\n"
    "  while [ ! -e \"$1.$i.go\" ]; do sleep 0.01; done\n"
    "  cat \"$1.$i\"\n"
    "  printf '\\033[5n'\n"
    "  i=$((i+1))\n"
    "done\n"
    "exec sleep 300\n";

// Runs a program without a shell and returns its standard output.
std::string run(const std::vector<std::string>& argv, int* status) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A test run inside tmux must still reach only its own server.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TMUX=", 5) != 0) env.push_back(*e);
  }
  env.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  if (rc == 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(pipe_fds[0]);
  int wstatus = 0;
  if (rc == 0) ::waitpid(pid, &wstatus, 0);
  if (status != nullptr) *status = rc == 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return out;
}

std::vector<int> split_params(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  for (char c : params) {
    if (c == ';' || c == ':') {
      out.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
    }
  }
  out.push_back(value);
  return out;
}

// The SGR forms tmux writes in its captures (always with ';' between
// parameters, ':' only inside an underline style or colour).
void apply_sgr(std::string_view params, CellStyle& pen) {
  // Sub-parameters belong to the parameter before them: fold "4:3" to 4.
  std::vector<std::string_view> groups;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= params.size(); ++i) {
    if (i == params.size() || params[i] == ';') {
      groups.push_back(params.substr(start, i - start));
      start = i + 1;
    }
  }
  auto colour = [&](std::size_t& i) -> std::optional<CellColor> {
    // 38;5;N or 38;2;R;G;B, in separate groups.
    const auto value = [&](std::size_t k) { return split_params(groups[k])[0]; };
    if (i + 1 >= groups.size()) return std::nullopt;
    if (value(i + 1) == 5 && i + 2 < groups.size()) {
      const int n = value(i + 2);
      i += 2;
      return IndexedColor{static_cast<std::uint8_t>(n)};
    }
    if (value(i + 1) == 2 && i + 4 < groups.size()) {
      RgbColor rgb{static_cast<std::uint8_t>(value(i + 2)), static_cast<std::uint8_t>(value(i + 3)),
                   static_cast<std::uint8_t>(value(i + 4))};
      i += 4;
      return rgb;
    }
    return std::nullopt;
  };
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::vector<int> sub = split_params(groups[i]);
    const int p = sub[0];
    if (p == 0) {
      pen = CellStyle{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 2) {
      pen.dim = true;
    } else if (p == 3) {
      pen.italic = true;
    } else if (p == 4) {
      pen.underline = sub.size() < 2 || sub[1] != 0;
    } else if (p == 7) {
      pen.inverse = true;
    } else if (p == 8) {
      pen.conceal = true;
    } else if (p == 9) {
      pen.strikethrough = true;
    } else if (p == 21) {
      pen.underline = true;
    } else if (p == 22) {
      pen.bold = false;
      pen.dim = false;
    } else if (p == 23) {
      pen.italic = false;
    } else if (p == 24) {
      pen.underline = false;
    } else if (p == 27) {
      pen.inverse = false;
    } else if (p == 28) {
      pen.conceal = false;
    } else if (p == 29) {
      pen.strikethrough = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = IndexedColor{static_cast<std::uint8_t>(p - 30)};
    } else if (p == 38) {
      if (auto c = colour(i)) pen.fg = *c;
    } else if (p == 39) {
      pen.fg = DefaultColor{};
    } else if (p >= 40 && p <= 47) {
      pen.bg = IndexedColor{static_cast<std::uint8_t>(p - 40)};
    } else if (p == 48) {
      if (auto c = colour(i)) pen.bg = *c;
    } else if (p == 49) {
      pen.bg = DefaultColor{};
    } else if (p == 58) {
      colour(i);  // underline colour: not part of a snapshot
    } else if (p >= 90 && p <= 97) {
      pen.fg = IndexedColor{static_cast<std::uint8_t>(p - 90 + 8)};
    } else if (p >= 100 && p <= 107) {
      pen.bg = IndexedColor{static_cast<std::uint8_t>(p - 100 + 8)};
    }
  }
}

std::string describe(const CellColor& c) {
  if (const auto i = c.indexed()) return fmt::format("{}", i->index);
  if (const auto rgb = c.rgb()) {
    return fmt::format("#{:02x}{:02x}{:02x}", rgb->r, rgb->g, rgb->b);
  }
  return "default";
}

}  // namespace

std::string describe(const CellStyle& s) {
  std::string out = "fg " + describe(s.fg) + " bg " + describe(s.bg);
  if (s.bold) out += " bold";
  if (s.dim) out += " dim";
  if (s.italic) out += " italic";
  if (s.underline) out += " underline";
  if (s.inverse) out += " inverse";
  if (s.conceal) out += " conceal";
  if (s.strikethrough) out += " strikethrough";
  return out;
}

StyledLine parse_capture_line(std::string_view line, CellStyle& pen) {
  StyledLine out;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7e)) ++end;
      if (end < line.size() && line[end] == 'm') apply_sgr(line.substr(i + 2, end - i - 2), pen);
      i = end + 1;
    } else if (c == 0x1b && i + 1 < line.size() && line[i + 1] == ']') {
      std::size_t end = i + 2;  // a string up to BEL or ST, left out
      while (end < line.size() && line[end] != '\a' &&
             !(line[end] == '\\' && line[end - 1] == 0x1b)) {
        ++end;
      }
      i = end + 1;
    } else if (c == 0x1b) {
      i += 2;
    } else if (c >= 0x80 && c <= 0xbf && !out.empty()) {
      out.back().text += line[i++];  // a continuation byte of the last code point
    } else {
      out.push_back(StyledChar{std::string(1, line[i++]), pen});
    }
  }
  return out;
}

TmuxOracle::TmuxOracle()
    : socket_(fmt::format("morv-test-{}-{}", ::getpid(),
                          std::chrono::steady_clock::now().time_since_epoch().count() % 1000000)) {
  std::ofstream(dir_.path() / "play.sh") << kPlayer;
  std::ofstream(dir_.path() / "play_segments.sh") << kSegmentPlayer;
  // A session that outlives every played one keeps the server up between them.
  tmux({"new-session", "-d", "-s", "keep", "-x", "10", "-y", "2", "exec sleep 300"});
}

TmuxOracle::~TmuxOracle() { tmux({"kill-server"}); }

bool TmuxOracle::available() {
  int status = -1;
  run({"tmux", "-V"}, &status);
  return status == 0;
}

std::string TmuxOracle::tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, status);
}

std::expected<TmuxOracle::Pending, std::string> TmuxOracle::start(std::string_view bytes,
                                                                  std::uint16_t rows,
                                                                  std::uint16_t cols) {
  if (bytes.find("\x1b[5n") != std::string_view::npos) {
    return std::unexpected("the stream asks for the status report that marks its end");
  }
  Pending pending{fmt::format("p{}", next_++), {}, rows, cols};
  const std::string input = (dir_.path() / (pending.name + ".in")).string();
  pending.replies = (dir_.path() / (pending.name + ".out")).string();
  std::ofstream(input, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  int status = -1;
  tmux({"new-session", "-d", "-s", pending.name, "-x", std::to_string(cols), "-y",
        std::to_string(rows),
        fmt::format("sh '{}' '{}' '{}'", (dir_.path() / "play.sh").string(), input,
                    pending.replies)},
       &status);
  if (status != 0) return std::unexpected("tmux new-session failed");
  return pending;
}

std::expected<TmuxScreen, std::string> TmuxOracle::show(std::string_view bytes, std::uint16_t rows,
                                                        std::uint16_t cols,
                                                        std::optional<Size> resize_to) {
  auto pending = start(bytes, rows, cols);
  if (!pending) return std::unexpected(pending.error());
  return finish(*pending, resize_to);
}

std::expected<TmuxScreen, std::string> TmuxOracle::finish(const Pending& pending,
                                                          std::optional<Size> resize_to) {
  std::vector<Size> sizes;
  if (resize_to) sizes.push_back(*resize_to);
  auto screens = finish_each(pending, sizes);
  if (!screens) return std::unexpected(screens.error());
  return screens->back();
}

std::expected<std::string, std::string> TmuxOracle::wait_for_end(const std::string& name,
                                                                 const std::string& replies,
                                                                 std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    const std::string text = morv_testing::read_file(replies);
    std::size_t found = 0;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(kEndReply, at)) != std::string::npos;
         at = next + kEndReply.size()) {
      if (++found == count) return text.substr(0, next);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      tmux({"kill-session", "-t", name});
      return std::unexpected("tmux did not answer the end-of-stream status report");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::expected<std::vector<TmuxScreen>, std::string> TmuxOracle::show_with_resizes(
    std::string_view bytes, Size first, const std::vector<Cut>& cuts) {
  if (bytes.find("\x1b[5n") != std::string_view::npos) {
    return std::unexpected("the stream asks for the status report that marks its end");
  }
  const std::string name = fmt::format("p{}", next_++);
  const std::string segments = (dir_.path() / (name + ".in")).string();
  const std::string replies = (dir_.path() / (name + ".out")).string();
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i].offset : bytes.size();
    if (to < from || to > bytes.size()) return std::unexpected("cuts out of order");
    std::ofstream(fmt::format("{}.{}", segments, i), std::ios::binary)
        .write(bytes.data() + from, static_cast<std::streamsize>(to - from));
    from = to;
  }
  int status = -1;
  tmux({"new-session", "-d", "-s", name, "-x", std::to_string(first.cols), "-y",
        std::to_string(first.rows),
        fmt::format("sh '{}' '{}' '{}'", (dir_.path() / "play_segments.sh").string(), segments,
                    replies)},
       &status);
  if (status != 0) return std::unexpected("tmux new-session failed");
  std::vector<TmuxScreen> screens;
  Size size = first;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    std::ofstream(fmt::format("{}.{}.go", segments, i));
    auto played = wait_for_end(name, replies, i + 1);
    if (!played) return std::unexpected(played.error());
    const bool last = i == cuts.size();
    std::optional<Size> resize_to;
    if (!last) resize_to = cuts[i].size;
    auto screen = capture(name, size, resize_to, last);
    if (!screen) return std::unexpected(screen.error());
    screen->replies = *played;
    screens.push_back(std::move(*screen));
    if (resize_to) size = *resize_to;
  }
  return screens;
}

std::expected<std::vector<TmuxScreen>, std::string> TmuxOracle::finish_each(
    const Pending& pending, const std::vector<Size>& sizes) {
  const std::string& name = pending.name;
  auto played = wait_for_end(name, pending.replies, 1);
  if (!played) return std::unexpected(played.error());
  const std::string replies = *played;
  std::vector<TmuxScreen> screens;
  std::optional<Size> resize_to;
  Size size{pending.rows, pending.cols};
  for (std::size_t i = 0; i == 0 || i < sizes.size(); ++i) {
    if (i < sizes.size()) resize_to = sizes[i];
    auto screen = capture(name, size, resize_to, i + 1 >= sizes.size());
    if (!screen) return std::unexpected(screen.error());
    screen->replies = replies;
    screens.push_back(std::move(*screen));
    if (resize_to) size = *resize_to;
  }
  return screens;
}

std::expected<TmuxScreen, std::string> TmuxOracle::capture(const std::string& name, Size size,
                                                           std::optional<Size> resize_to,
                                                           bool last) {
  TmuxScreen screen;
  // One client runs the whole sequence, in order: the resize is done before
  // the capture, and the state line comes last.
  std::vector<std::string> commands;
  std::uint16_t rows = size.rows;
  std::uint16_t cols = size.cols;
  if (resize_to) {
    commands = {"resize-window",
                "-t",
                name,
                "-x",
                std::to_string(resize_to->cols),
                "-y",
                std::to_string(resize_to->rows),
                ";"};
    rows = resize_to->rows;
    cols = resize_to->cols;
  }
  for (const char* arg : {"capture-pane", "-p", "-e", "-N", "-t"}) commands.emplace_back(arg);
  commands.insert(commands.end(),
                  {name, ";", "display", "-p", "-t", name,
                   "#{cursor_x},#{cursor_y},#{cursor_flag},#{keypad_cursor_flag},#{alternate_on},"
                   "#{pane_width},#{pane_height}"});
  if (last) commands.insert(commands.end(), {";", "kill-session", "-t", name});
  std::string text = tmux(commands);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t last_line = text.rfind('\n');
  const std::string state = last_line == std::string::npos ? text : text.substr(last_line + 1);
  text.resize(last_line == std::string::npos ? 0 : last_line + 1);

  int pane_w = 0;
  int pane_h = 0;
  int visible = 0;
  int keypad = 0;
  int alternate = 0;
  if (std::sscanf(state.c_str(), "%d,%d,%d,%d,%d,%d,%d", &screen.cursor_x, &screen.cursor_y,
                  &visible, &keypad, &alternate, &pane_w, &pane_h) != 7) {
    return std::unexpected("unexpected tmux display output: " + state);
  }
  if (pane_w != cols || pane_h != rows) {
    return std::unexpected(
        fmt::format("tmux pane is {}x{}, not {}x{}", pane_w, pane_h, cols, rows));
  }
  screen.cursor_visible = visible != 0;
  screen.app_cursor = keypad != 0;
  screen.alternate = alternate != 0;
  CellStyle pen;
  std::size_t start = 0;
  while (start < text.size() && screen.lines.size() < rows) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    screen.lines.push_back(
        parse_capture_line(std::string_view(text).substr(start, end - start), pen));
    start = end + 1;
  }
  screen.lines.resize(rows);
  return screen;
}

}  // namespace morv_pty
