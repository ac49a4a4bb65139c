// tmux as the reference terminal for the screen model's differential tests.
// Each `show` plays bytes with `cat` in a fresh detached pane of the given
// size on a private tmux server and reads back what tmux made of them: the
// text and colours of every line (`capture-pane -p -e -N`), the cursor and
// the modes. The end of the stream is known for certain, not guessed: after
// the bytes the pane asks for a status report, and tmux answers only once it
// has processed everything before it. The server goes with the object.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morv_pty/terminal_snapshot.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_pty {

// What the differential tests compare of a cell: the snapshot's style fields.
struct CellStyle {
  CellColor fg;
  CellColor bg;
  bool bold = false;
  bool dim = false;
  bool italic = false;
  bool underline = false;
  bool inverse = false;
  bool conceal = false;
  bool strikethrough = false;
  bool operator==(const CellStyle&) const = default;
};

// One code point of a line with the style of its cell. Lines are compared
// code point by code point, so neither side needs to know where a
// combining character belongs.
struct StyledChar {
  std::string text;  // UTF-8 of one code point
  CellStyle style;
  int col = -1;  // the column of its cell, where known (the model's side)
};
using StyledLine = std::vector<StyledChar>;

std::string describe(const CellStyle& style);

struct TmuxScreen {
  // One entry per row, as capture-pane lists it: the right half of a wide
  // character left out, up to the last cell tmux holds. Cells tmux erased at
  // the end of a line are not listed.
  std::vector<StyledLine> lines;
  // tmux reports the column after the last one while a wrap is pending.
  int cursor_x = 0;
  int cursor_y = 0;
  bool cursor_visible = true;
  bool app_cursor = false;
  bool alternate = false;
  // Everything the terminal answered to the stream's queries, in order.
  std::string replies;
};

class TmuxOracle {
 public:
  TmuxOracle();
  ~TmuxOracle();
  TmuxOracle(const TmuxOracle&) = delete;
  TmuxOracle& operator=(const TmuxOracle&) = delete;

  static bool available();

  struct Size {
    std::uint16_t rows;
    std::uint16_t cols;
  };

  // The stream must not itself ask for a status report (ESC [ 5 n): that
  // answer marks the end. With `resize_to`, the pane takes that size once
  // the stream is played, and the screen is read after.
  std::expected<TmuxScreen, std::string> show(std::string_view bytes, std::uint16_t rows,
                                              std::uint16_t cols,
                                              std::optional<Size> resize_to = std::nullopt);

  // `show` in two steps, so that many panes play at once: start each, then
  // finish each.
  struct Pending {
    std::string name;
    std::string replies;
    std::uint16_t rows;
    std::uint16_t cols;
  };
  std::expected<Pending, std::string> start(std::string_view bytes, std::uint16_t rows,
                                            std::uint16_t cols);
  std::expected<TmuxScreen, std::string> finish(const Pending& pending,
                                                std::optional<Size> resize_to = std::nullopt);
  // The screen after each resize in turn.
  std::expected<std::vector<TmuxScreen>, std::string> finish_each(const Pending& pending,
                                                                  const std::vector<Size>& sizes);

  // Plays the stream up to each cut's offset (in order, none past the end),
  // takes the cut's size there and reads the screen; then plays the rest
  // and reads it again: one screen per cut, and the last.
  struct Cut {
    std::size_t offset;
    Size size;
  };
  std::expected<std::vector<TmuxScreen>, std::string> show_with_resizes(
      std::string_view bytes, Size first, const std::vector<Cut>& cuts);

 private:
  // Resizes the pane when asked, then reads its screen; the last read ends
  // the session.
  std::expected<TmuxScreen, std::string> capture(const std::string& name, Size size,
                                                 std::optional<Size> resize_to, bool last);
  // Waits until the replies file holds `count` end-of-stream reports; returns
  // what came before the last of them.
  std::expected<std::string, std::string> wait_for_end(const std::string& name,
                                                       const std::string& replies,
                                                       std::size_t count);
  std::string tmux(const std::vector<std::string>& args, int* status = nullptr);

  morv_testing::TempDir dir_{"morv-tmux"};
  std::string socket_;
  int next_ = 0;
};

// One line of `capture-pane -e` output. `pen` carries the style from one
// line to the next, as tmux writes only the changes.
StyledLine parse_capture_line(std::string_view line, CellStyle& pen);

}  // namespace morv_pty
