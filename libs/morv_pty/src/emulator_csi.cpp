// Control sequences: cursor motion, erasing and editing, scrolling region,
// modes, rendition and the reports the program can ask for.
#include <fmt/format.h>

#include <algorithm>

#include "emulator.hpp"
#include "sgr.hpp"

namespace morv_pty {
namespace {

constexpr const char* kPrimaryAttributes = "\x1b[?1;2c";       // VT100 with advanced video
constexpr const char* kSecondaryAttributes = "\x1b[>1;10;0c";  // VT220

}  // namespace

void Emulator::csi_dispatch(const CsiSequence& seq) {
  const CsiParams& p = seq.params;
  const char f = seq.final_byte;
  const char32_t repeat = last_char_;
  if (f != 'm') last_char_ = 0;
  cluster_open_ = false;

  if (seq.marker == '?') {
    if (!seq.intermediates.empty()) return;
    if (f == 'h' || f == 'l') {
      for (int i = 0; i < p.count; ++i)
        set_private_mode(p.value[static_cast<std::size_t>(i)], f == 'h');
    } else if (f == 'n') {
      report(seq);
    }
    return;
  }
  if (seq.marker == '>') {
    if (f == 'c' && seq.intermediates.empty() && p.get(0, 0) == 0 && replies_ != nullptr) {
      *replies_ += kSecondaryAttributes;
    }
    return;
  }
  if (seq.marker != 0) return;
  if (!seq.intermediates.empty()) {
    if (seq.intermediates == "!" && f == 'p') soft_reset();
    return;
  }

  const int n = p.get(0, 1);
  Grid& g = grid();
  Row& r = g.row(row_);
  switch (f) {
    case '@':  // ICH
      r.insert_blanks(col_, n, pen_.bg());
      pending_wrap_ = false;
      break;
    case 'A':  // CUU
      move_to(std::max(row_ - n, row_ >= top_ ? top_ : 0), col_);
      break;
    case 'B':  // CUD
    case 'e':  // VPR
      move_to(std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows() - 1), col_);
      break;
    case 'C':  // CUF
    case 'a':  // HPR
      move_to(row_, col_ + n);
      break;
    case 'D':  // CUB
      move_to(row_, col_ - n);
      break;
    case 'E':  // CNL
      move_to(std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows() - 1), 0);
      break;
    case 'F':  // CPL
      move_to(std::max(row_ - n, row_ >= top_ ? top_ : 0), 0);
      break;
    case 'G':  // CHA
    case '`':  // HPA
      move_to(row_, n - 1);
      break;
    case 'H':  // CUP
    case 'f':  // HVP
      move_to_origin_relative(p.get(0, 1) - 1, p.get(1, 1) - 1);
      break;
    case 'I':
      tab_forward(n);
      break;
    case 'J':
      erase_display(p.get(0, 0));
      break;
    case 'K':
      erase_line(p.get(0, 0));
      break;
    case 'L':  // IL
      if (row_ >= top_ && row_ <= bottom_) {
        // The row above the blank ones and the row that lands just below
        // them end their lines, and so does the row `n` above the bottom
        // when fewer rows come in than move (tmux 3.3a).
        if (row_ + n - 1 <= bottom_) g.row(row_ + n - 1).set_wrapped(false);
        g.scroll_down(row_, bottom_, n, pen_.bg());
        if (2 * n < bottom_ + 1 - row_) g.row(bottom_ - n).set_wrapped(false);
        end_line_above(row_);
        carriage_return();
      }
      break;
    case 'M':  // DL
      if (row_ >= top_ && row_ <= bottom_) {
        g.scroll_up(row_, bottom_, n, pen_.bg(), nullptr);
        // Both the row above the cursor and the one above the blank rows
        // coming in at the bottom now end their lines.
        end_line_above(row_);
        end_line_above(bottom_ - std::min(n, bottom_ - row_ + 1) + 1);
        carriage_return();
      }
      break;
    case 'P':  // DCH
      r.delete_cells(col_, n, pen_.bg());
      pending_wrap_ = false;
      break;
    case 'S':  // SU
      scroll_up(n);
      break;
    case 'T':  // SD; with more parameters it is a mouse-tracking request
      if (p.count <= 1) scroll_down(n);
      break;
    case 'X':  // ECH
      erase_in_row(col_, col_ + n);
      break;
    case 'Z':  // CBT
      tab_backward(n);
      break;
    case 'b':  // REP
      if (repeat >= 0x20 && repeat < 0x7F &&
          charsets_[static_cast<std::size_t>(shift_)] == Charset::Ascii) {
        print_ascii(std::string(static_cast<std::size_t>(n), static_cast<char>(repeat)));
      } else if (repeat != 0) {
        for (int k = 0; k < n; ++k) print(repeat);
      }
      break;
    case 'c':  // DA
      if (p.get(0, 0) == 0 && replies_ != nullptr) *replies_ += kPrimaryAttributes;
      break;
    case 'd':  // VPA
      move_to_origin_relative(n - 1, col_);
      break;
    case 'g':  // TBC
      if (p.get(0, 0) == 0) tabs_[static_cast<std::size_t>(col_)] = false;
      if (p.get(0, 0) == 3) std::fill(tabs_.begin(), tabs_.end(), false);
      break;
    case 'h':
    case 'l':
      set_mode(seq, f == 'h');
      break;
    case 'm':
      apply_sgr(p, pen_);
      break;
    case 'n':
      report(seq);
      break;
    case 'r':
      set_margins(p.get(0, 1), p.get(1, rows()));
      break;
    case 's':  // SCOSC
      save_cursor();
      break;
    case 'u':  // SCORC
      restore_cursor();
      break;
    default:
      break;
  }
}

// Erasing a row whole leaves no text in it (see end_line_above); erasing
// part of it keeps its cells part of the line, as tmux does.
void Emulator::erase_in_row(int from, int to) {
  Row& r = grid().row(row_);
  if (from <= 0 && to >= r.cols()) {
    clear_row(row_);
  } else {
    r.erase(from, to, pen_.bg());
  }
}

void Emulator::erase_display(int mode) {
  Grid& g = grid();
  // Erasing from the top left is clearing the whole screen.
  if (mode == 0 && row_ == 0 && col_ == 0) mode = 2;
  switch (mode) {
    case 0:
      erase_in_row(col_, g.cols());
      for (int y = row_ + 1; y < g.rows(); ++y) clear_row(y);
      break;
    case 1:
      for (int y = 0; y < row_; ++y) clear_row(y);
      erase_in_row(0, col_ + 1);
      break;
    case 2:
      if (alt_active_) {
        g.clear(pen_.bg());
      } else {
        clear_into_history(pen_.bg());
      }
      break;
    case 3:
      history_.clear();
      break;
    default:
      break;
  }
}

void Emulator::erase_line(int mode) {
  switch (mode) {
    case 0:
      erase_in_row(col_, cols());
      break;
    case 1:
      erase_in_row(0, col_ + 1);
      break;
    case 2:
      erase_in_row(0, cols());
      break;
    default:
      break;
  }
}

void Emulator::clear_into_history(CellColor bg) {
  Grid& g = main_;
  int last = 0;  // the rows up to the last one holding text
  for (int y = 0; y < g.rows(); ++y) {
    if (g.row(y).used() > 0) last = y + 1;
  }
  if (last > 0) {
    g.scroll_up(0, g.rows() - 1, last, bg, &history_);
    history_.forget_scrolled();
  }
  // A screen without text is only cleared: what scrolled off before it
  // still comes back.
  for (int y = 0; y < g.rows() - last; ++y) g.row(y).clear(bg);
  if (last < g.rows()) history_.end_newest_line();
}

void Emulator::set_mode(const CsiSequence& seq, bool on) {
  for (int i = 0; i < seq.params.count; ++i) {
    switch (seq.params.value[static_cast<std::size_t>(i)]) {
      case 4:
        insert_ = on;
        break;
      case 20:
        newline_mode_ = on;
        break;
      default:
        break;
    }
  }
}

void Emulator::set_private_mode(int mode, bool on) {
  switch (mode) {
    case 1:
      app_cursor_ = on;
      break;
    case 3:
      // 132/80 columns. The width is the pane's, so what is left is what
      // programs count on: a cleared screen, no margins, the cursor home.
      grid().clear(pen_.bg());
      top_ = 0;
      bottom_ = rows() - 1;
      move_to(0, 0);
      break;
    case 5:
      reverse_video_ = on;
      break;
    case 6:
      origin_ = on;
      move_to_origin_relative(0, 0);
      break;
    case 7:
      autowrap_ = on;
      if (!on) pending_wrap_ = false;
      break;
    case 25:
      cursor_visible_ = on;
      break;
    case 47:
      on ? enter_alternate(false, false) : leave_alternate(false, false);
      break;
    case 1047:
      on ? enter_alternate(false, false) : leave_alternate(true, false);
      break;
    case 1048:
      on ? save_cursor() : restore_cursor();
      break;
    case 1049:
      on ? enter_alternate(true, true) : leave_alternate(false, true);
      break;
    case 2004:
      bracketed_paste_ = on;
      break;
    default:
      break;
  }
}

void Emulator::report(const CsiSequence& seq) {
  if (replies_ == nullptr) return;
  const int what = seq.params.get(0, 0);
  const int row = row_ + 1 - (origin_ ? top_ : 0);
  if (seq.marker == '?') {
    if (what == 6) *replies_ += fmt::format("\x1b[?{};{}R", row, col_ + 1);
    return;
  }
  if (what == 5) *replies_ += "\x1b[0n";
  if (what == 6) *replies_ += fmt::format("\x1b[{};{}R", row, col_ + 1);
}

void Emulator::set_margins(int top, int bottom) {
  const int t = top - 1;
  const int b = std::min(bottom, rows()) - 1;
  if (t >= b) return;
  top_ = t;
  bottom_ = b;
  move_to_origin_relative(0, 0);
}

}  // namespace morv_pty
