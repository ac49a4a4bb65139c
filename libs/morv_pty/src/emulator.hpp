// The terminal emulator behind TerminalScreen: the parser's actions applied
// to a main and an alternate grid, with the cursor, pen, scrolling region,
// tab stops, modes and character sets of an xterm-like terminal. Replies the
// program asked for (device attributes, status and cursor reports, colour
// queries) are appended to the caller's buffer in stream order.
// Invariants after every call: both grids have the same size, every row has
// exactly `cols` cells, and the cursor lies on the screen.
// Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cell.hpp"
#include "grapheme.hpp"
#include "grid.hpp"
#include "morv_pty/terminal_snapshot.hpp"
#include "morv_pty/terminal_theme.hpp"
#include "scrollback.hpp"
#include "vt_parser.hpp"

namespace morv_pty {

enum class Charset : std::uint8_t { Ascii, DecGraphics, Uk };

class Emulator final : private VtHandler {
 public:
  static constexpr std::size_t kMaxTitleBytes = 1024;

  Emulator(int rows, int cols, std::size_t scrollback_lines, TerminalTheme theme);

  void feed(std::string_view bytes, std::string& replies);
  void resize(int rows, int cols);

  int rows() const { return main_.rows(); }
  int cols() const { return main_.cols(); }
  bool alternate_screen() const { return alt_active_; }
  std::size_t scrollback_lines() const { return history_.size(); }
  const std::string& title() const { return title_; }
  // Heap bytes held by the screens, the scrollback and the parser.
  std::size_t memory_bytes() const;
  TerminalSnapshot snapshot() const;
  // The same into `s`, reusing its storage.
  void snapshot_into(TerminalSnapshot& s) const;

 private:
  struct SavedCursor {
    int row = 0;
    int col = 0;
    bool pending_wrap = false;
    bool origin = false;
    Rendition pen;
    std::array<Charset, 2> charsets{Charset::Ascii, Charset::Ascii};
    int shift = 0;
  };

  // VtHandler
  void print_ascii(std::string_view run) override;
  void print(char32_t cp) override;
  void execute(std::uint8_t code) override;
  void esc_dispatch(std::string_view intermediates, char final_byte) override;
  void csi_dispatch(const CsiSequence& seq) override;
  void osc_dispatch(std::string_view body) override;

  Grid& grid() { return alt_active_ ? alt_ : main_; }
  const Grid& grid() const { return alt_active_ ? alt_ : main_; }
  Scrollback* history() { return alt_active_ ? nullptr : &history_; }

  // Printing
  // Returns the column of the cell written.
  int put_char(char32_t cp, int width);
  void combine(char32_t cp);
  // Takes `cp` into the cluster of the cell written last, when it belongs
  // there: a zero-width character, a joined emoji, or a skin tone (printed
  // on its own until a joined pictograph makes the cluster a sequence).
  bool join_cluster(char32_t cp);
  // Moves the skin tone printed after the cluster's emoji into its cell.
  void join_modifier();
  // Makes the cluster's cell double-width, as a joined emoji is.
  void widen_cluster();
  void wrap_line();

  // Cursor and scrolling
  void move_to(int row, int col);
  void move_to_origin_relative(int row, int col);
  void index();
  void reverse_index();
  void carriage_return();
  void tab_forward(int n);
  void tab_backward(int n);
  void scroll_up(int n);
  void scroll_down(int n);
  // Rows erased whole, moved in or pushed down start a line of their own:
  // the row above `y` (the scrollback's newest line above the first row)
  // no longer goes on into it.
  void end_line_above(int y);
  void clear_row(int y);
  // Clearing the whole main screen moves its rows up to the last one with
  // text into the scrollback, and no line scrolled off so far comes back
  // when the screen grows.
  void clear_into_history(CellColor bg);

  // Control sequences (emulator_csi.cpp)
  void erase_display(int mode);
  void erase_line(int mode);
  // Erases [from, to) of the cursor's row.
  void erase_in_row(int from, int to);
  void set_mode(const CsiSequence& seq, bool on);
  void set_private_mode(int mode, bool on);
  void report(const CsiSequence& seq);
  void set_margins(int top, int bottom);

  void save_cursor();
  void restore_cursor();
  void enter_alternate(bool clear, bool save);
  void leave_alternate(bool clear, bool restore);
  void reset_tabs();
  void soft_reset();
  void full_reset();

  TerminalTheme theme_;
  VtParser parser_;
  Grid main_;
  Grid alt_;
  Scrollback history_;
  bool alt_active_ = false;
  std::string* replies_ = nullptr;  // during feed

  int row_ = 0;
  int col_ = 0;
  // At the right margin after a character was written there: the next
  // character goes to the start of the next line (as xterm does it).
  bool pending_wrap_ = false;
  Rendition pen_;
  int top_ = 0;  // scrolling region, inclusive
  int bottom_ = 0;
  std::vector<bool> tabs_;
  std::array<Charset, 2> charsets_{Charset::Ascii, Charset::Ascii};  // G0, G1
  int shift_ = 0;                                                    // which of them is in use
  std::array<SavedCursor, 2> saved_{};                               // main, alternate
  std::array<bool, 2> saved_valid_{false, false};

  // The last character printed, for REP; 0 after anything else.
  char32_t last_char_ = 0;
  // The cluster of the last character printed outside ASCII, at
  // `cluster_col_` of the cursor's row, while nothing but printing has
  // happened since.
  GraphemeCluster cluster_{0};
  bool cluster_open_ = false;
  int cluster_col_ = 0;
  // A pictograph has joined the cluster after a joiner.
  bool cluster_joined_ = false;
  // The column of a skin tone printed as a character of its own right
  // after the cluster's emoji, -1 when none: a joiner and a pictograph
  // after it make it part of the cluster.
  int modifier_col_ = -1;

  bool insert_ = false;
  bool newline_mode_ = false;
  bool origin_ = false;
  bool autowrap_ = true;
  bool cursor_visible_ = true;
  bool app_cursor_ = false;
  bool bracketed_paste_ = false;
  bool reverse_video_ = false;
  std::string title_;
};

}  // namespace morv_pty
