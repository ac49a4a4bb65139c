// Printing, C0/C1 controls, escape sequences, OSC strings, resizing and the
// snapshot. Control sequences are in emulator_csi.cpp.
#include "emulator.hpp"

#include <algorithm>

#include "char_width.hpp"
#include "reflow.hpp"
#include "snapshot_row.hpp"

namespace morv_pty {
namespace {

// DEC special graphics for 0x5F..0x7E, as programs use it for line drawing.
constexpr char32_t kDecGraphics[32] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0,  // _ ` a b c d e f
    0x00B1, 0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C,  // g h i j k l m n
    0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534,  // o p q r s t u v
    0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,  // w x y z { | } ~
};

char32_t map_charset(Charset set, char32_t c) {
  if (set == Charset::DecGraphics && c >= 0x5F && c <= 0x7E) return kDecGraphics[c - 0x5F];
  if (set == Charset::Uk && c == '#') return 0x00A3;
  return c;
}

// Resizes one grid's height around its cursor row: lines below the cursor go
// first, then lines at the top (into `history` when given); a taller grid
// takes lines back from `history` (those scrolled off since the screen was
// last cleared) before it adds blank ones.
void resize_rows(Grid& g, int rows, int& cursor_row, Scrollback* history) {
  const int old = g.rows();
  if (rows < old) {
    int needed = old - rows;
    const int below = std::min(std::max(0, old - 1 - cursor_row), needed);
    g.drop_bottom(below);
    // The rows dropped were erased: the line above them ends there.
    if (below > 0) g.row(g.rows() - 1).set_wrapped(false);
    needed -= below;
    g.drop_top(needed, history);
    cursor_row -= needed;
  } else if (rows > old) {
    cursor_row += g.grow(rows - old, history);
  }
  cursor_row = std::clamp(cursor_row, 0, rows - 1);
}

}  // namespace

Emulator::Emulator(int rows, int cols, std::size_t scrollback_lines, TerminalTheme theme)
    : theme_(theme),
      main_(std::max(rows, 1), std::max(cols, 1)),
      alt_(std::max(rows, 1), std::max(cols, 1)),
      history_(scrollback_lines),
      bottom_(std::max(rows, 1) - 1) {
  reset_tabs();
}

void Emulator::feed(std::string_view bytes, std::string& replies) {
  replies_ = &replies;
  parser_.feed(bytes, *this);
  replies_ = nullptr;
}

// ---- Printing ------------------------------------------------------------

void Emulator::print_ascii(std::string_view run) {
  cluster_open_ = false;
  const Charset set = charsets_[static_cast<std::size_t>(shift_)];
  if (set != Charset::Ascii || insert_ || !autowrap_) {
    for (char c : run) put_char(map_charset(set, static_cast<unsigned char>(c)), 1);
    return;
  }
  Grid& g = grid();
  const int cols = g.cols();
  last_char_ = static_cast<unsigned char>(run.back());
  // A local copy, which the cells written cannot change, stays in a register.
  const Rendition pen = pen_;
  while (!run.empty()) {
    if (pending_wrap_) wrap_line();
    Row& r = g.row(row_);
    const int n = std::min(static_cast<int>(run.size()), cols - col_);
    r.prepare_write(col_, col_ + n);
    Cell* cells = r.data() + col_;
    for (int k = 0; k < n; ++k) {
      cells[k] = Cell{static_cast<unsigned char>(run[static_cast<std::size_t>(k)]), pen};
    }
    col_ += n;
    r.mark_used(col_);
    run.remove_prefix(static_cast<std::size_t>(n));
    if (col_ >= cols) {
      col_ = cols - 1;
      pending_wrap_ = true;
    }
  }
}

void Emulator::print(char32_t cp) {
  if (join_cluster(cp)) return;
  cluster_open_ = false;
  const int width = char_width(cp);
  if (width == 0) {
    combine(cp);
    return;
  }
  const int col = put_char(cp, std::min(width, 2));
  if (col >= 0) {
    cluster_ = GraphemeCluster(cp);
    cluster_open_ = true;
    cluster_col_ = col;
    cluster_joined_ = false;
    modifier_col_ = -1;
  }
}

bool Emulator::join_cluster(char32_t cp) {
  if (!cluster_open_) return false;
  const bool emoji = cluster_.joins_emoji(cp);
  if (!cluster_.extends(cp)) return false;
  if (is_emoji_modifier(cp) && cluster_.emoji() && !cluster_joined_) {
    // Two columns of its own, as the C library counts it, unless a
    // pictograph joins later. Only right after the emoji on its row, so
    // that it can be taken back.
    const int base_width = (grid().row(row_)[cluster_col_].ch & kWide) ? 2 : 1;
    if (modifier_col_ >= 0 || pending_wrap_ || col_ != cluster_col_ + base_width ||
        col_ + 2 > cols()) {
      return false;
    }
    modifier_col_ = put_char(cp, 2);
    return true;
  }
  // In a sequence a skin tone takes no column.
  const bool in_sequence = is_emoji_modifier(cp) && cluster_joined_;
  if (!emoji && !in_sequence && char_width(cp) != 0) return false;
  const bool pictograph = emoji && cp != kEmojiPresentation;
  if (pictograph && modifier_col_ >= 0) join_modifier();
  // Until then, what follows a skin tone printed on its own is its own.
  grid().row(row_).add_mark(modifier_col_ >= 0 ? modifier_col_ : cluster_col_, cp);
  if (pictograph) cluster_joined_ = true;
  if (emoji && modifier_col_ < 0) widen_cluster();
  last_char_ = 0;  // REP repeats characters, not clusters
  return true;
}

void Emulator::join_modifier() {
  Row& r = grid().row(row_);
  const int at = modifier_col_;
  modifier_col_ = -1;
  std::u32string moved(1, r[at].code_point());
  moved += r.marks(at);
  // In insert mode the skin tone pushed the rest of the row right: it
  // comes back.
  if (insert_) {
    r.delete_cells(at, 2, pen_.bg());
  } else {
    r.erase(at, at + 2, pen_.bg());
    r.retract_used(at, at + 2);
  }
  for (char32_t c : moved) r.add_mark(cluster_col_, c);
  col_ = at;
  pending_wrap_ = false;
}

void Emulator::widen_cluster() {
  Grid& g = grid();
  Row& r = g.row(row_);
  int c = cluster_col_;
  if (r[c].ch & kWide) return;
  if (c + 1 >= g.cols()) {
    // At the margin: the cluster moves to the next line, as a double-width
    // character that does not fit does; without autowrap it stays narrow.
    if (!pending_wrap_ || g.cols() < 2) return;
    const Cell cell{r[c].ch & ~kCombined, r[c].rendition};
    const std::u32string marks(r.marks(c));
    r.erase(c, c + 1, pen_.bg());
    r.retract_used(c, c + 1);
    wrap_line();
    Row& next = grid().row(row_);
    if (insert_) next.insert_blanks(0, 1, pen_.bg());
    next.prepare_write(0, 1);
    next[0] = cell;
    for (char32_t m : marks) next.add_mark(0, m);
    c = cluster_col_ = 0;
    col_ = 1;
  } else if (col_ != c + 1) {
    return;
  }
  Row& row = grid().row(row_);
  if (insert_) row.insert_blanks(c + 1, 1, pen_.bg());
  row.prepare_write(c + 1, c + 2);
  row[c].ch |= kWide;
  row[c + 1] = Cell{kContinuation, row[c].rendition};
  row.mark_used(c + 2);
  if (c + 2 >= g.cols()) {
    col_ = g.cols() - 1;
    pending_wrap_ = autowrap_;
  } else {
    col_ = c + 2;
  }
}

int Emulator::put_char(char32_t cp, int width) {
  Grid& g = grid();
  const int cols = g.cols();
  if (width > cols) return -1;  // a double-width character on a one-column screen
  if (pending_wrap_) {
    if (autowrap_) {
      wrap_line();
    } else {
      pending_wrap_ = false;
    }
  }
  if (col_ + width > cols) {
    if (autowrap_) {
      wrap_line();
    } else {
      col_ = cols - width;
    }
  }
  Row& r = g.row(row_);
  if (insert_) r.insert_blanks(col_, width, pen_.bg());
  r.prepare_write(col_, col_ + width);
  r[col_] = Cell{cp | (width == 2 ? kWide : 0u), pen_};
  if (width == 2) r[col_ + 1] = Cell{kContinuation, pen_};
  r.mark_used(col_ + width);
  last_char_ = cp;
  const int written = col_;
  if (col_ + width >= cols) {
    col_ = cols - 1;
    pending_wrap_ = autowrap_;
  } else {
    col_ += width;
  }
  return written;
}

// A zero-width character joins the character before the cursor.
void Emulator::combine(char32_t cp) {
  Row& r = grid().row(row_);
  int c = col_;
  if (!pending_wrap_) {
    if (col_ == 0) return;
    c = col_ - 1;
  }
  if ((r[c].ch & kContinuation) && c > 0) --c;
  if (r[c].code_point() == 0) return;
  r.add_mark(c, cp);
}

void Emulator::wrap_line() {
  grid().row(row_).set_wrapped(true);
  pending_wrap_ = false;
  col_ = 0;
  index();
}

// ---- Cursor and scrolling ------------------------------------------------

void Emulator::move_to(int row, int col) {
  row_ = std::clamp(row, 0, rows() - 1);
  col_ = std::clamp(col, 0, cols() - 1);
  pending_wrap_ = false;
}

void Emulator::move_to_origin_relative(int row, int col) {
  if (origin_) {
    move_to(std::clamp(row + top_, top_, bottom_), col);
  } else {
    move_to(row, col);
  }
}

void Emulator::index() {
  if (row_ == bottom_) {
    scroll_up(1);
  } else if (row_ < rows() - 1) {
    ++row_;
  }
}

void Emulator::reverse_index() {
  if (row_ == top_) {
    scroll_down(1);
  } else if (row_ > 0) {
    --row_;
  }
}

void Emulator::carriage_return() {
  col_ = 0;
  pending_wrap_ = false;
}

void Emulator::tab_forward(int n) {
  pending_wrap_ = false;
  const int last = cols() - 1;
  while (n-- > 0 && col_ < last) {
    ++col_;
    while (col_ < last && !tabs_[static_cast<std::size_t>(col_)]) ++col_;
  }
}

void Emulator::tab_backward(int n) {
  pending_wrap_ = false;
  while (n-- > 0 && col_ > 0) {
    --col_;
    while (col_ > 0 && !tabs_[static_cast<std::size_t>(col_)]) --col_;
  }
}

void Emulator::scroll_up(int n) {
  grid().scroll_up(top_, bottom_, n, pen_.bg(), top_ == 0 ? history() : nullptr);
}

// The region's first row moves down and a blank row takes its place: the
// lines that went on into either no longer do (as tmux has it).
void Emulator::scroll_down(int n) {
  grid().row(top_).set_wrapped(false);
  end_line_above(top_);
  grid().scroll_down(top_, bottom_, n, pen_.bg());
}

void Emulator::end_line_above(int y) {
  if (y > 0) {
    grid().row(y - 1).set_wrapped(false);
  } else if (!alt_active_) {
    history_.end_newest_line();
  }
}

void Emulator::clear_row(int y) {
  grid().row(y).clear(pen_.bg());
  end_line_above(y);
}

void Emulator::reset_tabs() {
  tabs_.assign(static_cast<std::size_t>(cols()), false);
  for (std::size_t c = 8; c < tabs_.size(); c += 8) tabs_[c] = true;
}

// ---- Controls and escape sequences ---------------------------------------

void Emulator::execute(std::uint8_t code) {
  last_char_ = 0;
  cluster_open_ = false;
  switch (code) {
    case 0x08:  // BS
      if (col_ > 0) --col_;
      pending_wrap_ = false;
      break;
    case 0x09:
      tab_forward(1);
      break;
    case 0x0A:  // LF, VT, FF
    case 0x0B:
    case 0x0C:
      pending_wrap_ = false;
      index();
      if (newline_mode_) carriage_return();
      break;
    case 0x0D:
      carriage_return();
      break;
    case 0x0E:  // SO
      shift_ = 1;
      break;
    case 0x0F:  // SI
      shift_ = 0;
      break;
    case 0x84:  // IND
      pending_wrap_ = false;
      index();
      break;
    case 0x85:  // NEL
      carriage_return();
      index();
      break;
    case 0x88:  // HTS
      tabs_[static_cast<std::size_t>(col_)] = true;
      break;
    case 0x8D:  // RI
      pending_wrap_ = false;
      reverse_index();
      break;
    default:  // BEL and the rest: nothing to show
      break;
  }
}

void Emulator::esc_dispatch(std::string_view intermediates, char final_byte) {
  last_char_ = 0;
  cluster_open_ = false;
  if (intermediates.empty()) {
    switch (final_byte) {
      case '7':
        save_cursor();
        break;
      case '8':
        restore_cursor();
        break;
      case 'D':
        execute(0x84);
        break;
      case 'E':
        execute(0x85);
        break;
      case 'H':
        execute(0x88);
        break;
      case 'M':
        execute(0x8D);
        break;
      case 'c':
        full_reset();
        break;
      default:
        break;
    }
    return;
  }
  if (intermediates == "#" && final_byte == '8') {  // DECALN: fill with E
    top_ = 0;
    bottom_ = rows() - 1;
    Grid& g = grid();
    for (int y = 0; y < g.rows(); ++y) {
      Row& r = g.row(y);
      r.clear(CellColor{});
      for (int x = 0; x < g.cols(); ++x) r[x].ch = 'E';
      r.mark_used(g.cols());
    }
    move_to(0, 0);
    return;
  }
  if (intermediates == "(" || intermediates == ")") {
    const Charset set = final_byte == '0'   ? Charset::DecGraphics
                        : final_byte == 'A' ? Charset::Uk
                                            : Charset::Ascii;
    charsets_[intermediates == "(" ? 0 : 1] = set;
  }
}

void Emulator::osc_dispatch(std::string_view body) {
  last_char_ = 0;
  cluster_open_ = false;
  for (int n : {10, 11, 12}) {
    if (body == std::to_string(n) + ";?") {
      const RgbColor& c = n == 10 ? theme_.foreground : n == 11 ? theme_.background : theme_.cursor;
      if (replies_ != nullptr) *replies_ += colour_query_reply(n, c);
      return;
    }
  }
  if (body.starts_with("0;") || body.starts_with("2;")) {
    std::string_view title = body.substr(2);
    if (title.size() > kMaxTitleBytes) {
      std::size_t cut = kMaxTitleBytes;
      while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
      title = title.substr(0, cut);
    }
    title_.assign(title);
  }
}

// ---- Saved cursor, screens, resets ---------------------------------------

void Emulator::save_cursor() {
  saved_[alt_active_ ? 1 : 0] =
      SavedCursor{row_, col_, pending_wrap_, origin_, pen_, charsets_, shift_};
  saved_valid_[alt_active_ ? 1 : 0] = true;
}

void Emulator::restore_cursor() {
  const std::size_t slot = alt_active_ ? 1 : 0;
  const SavedCursor s = saved_valid_[slot] ? saved_[slot] : SavedCursor{};
  pen_ = s.pen;
  origin_ = s.origin;
  charsets_ = s.charsets;
  shift_ = s.shift;
  move_to(s.row, s.col);  // the screen may have shrunk since
  pending_wrap_ = s.pending_wrap && autowrap_ && col_ == cols() - 1;
}

void Emulator::enter_alternate(bool clear, bool save) {
  if (alt_active_) return;
  if (save) save_cursor();
  alt_active_ = true;
  if (clear) alt_.clear(CellColor{});
}

void Emulator::leave_alternate(bool clear, bool restore) {
  if (!alt_active_) {
    // Leaving by 1049 restores the cursor as DECRC does on either screen
    // (programs that leave twice count on it).
    if (restore) restore_cursor();
    return;
  }
  if (clear) alt_.clear(CellColor{});
  alt_active_ = false;
  if (restore) restore_cursor();
}

void Emulator::soft_reset() {
  insert_ = false;
  origin_ = false;
  autowrap_ = true;
  cursor_visible_ = true;
  app_cursor_ = false;
  pen_ = Rendition{};
  top_ = 0;
  bottom_ = rows() - 1;
  charsets_ = {Charset::Ascii, Charset::Ascii};
  shift_ = 0;
  saved_valid_ = {false, false};
  pending_wrap_ = false;
}

void Emulator::full_reset() {
  soft_reset();
  if (alt_active_) {
    alt_active_ = false;
    main_.clear(CellColor{});
  } else {
    clear_into_history(CellColor{});
  }
  alt_.clear(CellColor{});
  newline_mode_ = false;
  bracketed_paste_ = false;
  reverse_video_ = false;
  title_.clear();
  reset_tabs();
  move_to(0, 0);
}

// ---- Size and snapshot ---------------------------------------------------

void Emulator::resize(int rows, int cols) {
  rows = std::max(rows, 1);
  cols = std::max(cols, 1);
  if (rows == this->rows() && cols == this->cols()) return;
  const int old_rows = this->rows();
  cluster_open_ = false;
  // The cursor belongs to the screen in use; the other screen's content is
  // kept around the cursor it had.
  const bool main_saved = alt_active_ && saved_valid_[0];
  ReflowCursor main_cursor{row_, col_, pending_wrap_ && !alt_active_};
  if (main_saved) main_cursor = {saved_[0].row, saved_[0].col, saved_[0].pending_wrap};
  int alt_row = row_;
  if (rows != this->rows()) {
    resize_rows(main_, rows, main_cursor.row, &history_);
    resize_rows(alt_, rows, alt_row, nullptr);
  }
  if (cols != this->cols()) {
    // The main screen's lines are rewrapped; the alternate screen's are cut
    // or extended, as the full-screen program redraws it anyway.
    reflow(main_, history_, cols, main_cursor);
    alt_.set_cols(cols);
    const std::size_t old = tabs_.size();
    tabs_.resize(static_cast<std::size_t>(cols), false);
    for (std::size_t c = old; c < tabs_.size(); ++c) tabs_[c] = c % 8 == 0;
  }
  pending_wrap_ = false;
  if (!alt_active_) {
    row_ = main_cursor.row;
    col_ = main_cursor.col;
    pending_wrap_ = main_cursor.pending_wrap && autowrap_;
  } else {
    row_ = alt_row;
    if (main_saved) {
      saved_[0].row = main_cursor.row;
      saved_[0].col = main_cursor.col;
      saved_[0].pending_wrap = main_cursor.pending_wrap;
    }
  }
  // New rows reset the scrolling region; a new width alone keeps it.
  if (rows != old_rows) {
    top_ = 0;
    bottom_ = rows - 1;
  }
  row_ = std::clamp(row_, 0, rows - 1);
  col_ = std::clamp(col_, 0, cols - 1);
}

std::size_t Emulator::memory_bytes() const {
  return main_.memory_bytes() + alt_.memory_bytes() + history_.memory_bytes() +
         tabs_.capacity() / 8 + title_.capacity() + parser_.memory_bytes();
}

TerminalSnapshot Emulator::snapshot() const {
  TerminalSnapshot s;
  snapshot_into(s);
  return s;
}

void Emulator::snapshot_into(TerminalSnapshot& s) const {
  const Grid& g = grid();
  const std::size_t rows = static_cast<std::size_t>(g.rows());
  if (s.rows != g.rows() || s.cols != g.cols() || s.row_stamps.size() != rows ||
      s.cells.size() != rows * static_cast<std::size_t>(g.cols())) {
    s.row_stamps.assign(rows, 0);
  }
  s.rows = static_cast<std::uint16_t>(g.rows());
  s.cols = static_cast<std::uint16_t>(g.cols());
  s.cursor_row = static_cast<std::uint16_t>(std::clamp(row_, 0, g.rows() - 1));
  s.cursor_col = static_cast<std::uint16_t>(std::clamp(col_, 0, g.cols() - 1));
  s.hide_cursor = !cursor_visible_;
  s.app_cursor = app_cursor_;
  s.bracketed_paste = bracketed_paste_;
  s.reverse_video = reverse_video_;
  s.cells.resize(rows * static_cast<std::size_t>(g.cols()));
  // Only rows whose contents changed are copied: a frame of a busy screen
  // mostly repaints rows that stayed as they were. A row with long texts
  // is copied every time, as the long texts are laid out anew.
  s.long_texts.clear();
  const int cols = g.cols();
  TerminalCell* out = s.cells.data();
  for (std::size_t y = 0; y < rows; ++y, out += cols) {
    const Row& row = g.row(static_cast<int>(y));
    const std::uint64_t stamp = row.content_stamp();
    if (s.row_stamps[y] == stamp) continue;
    const std::size_t long_before = s.long_texts.size();
    snapshot_row(row, out, s.long_texts);
    s.row_stamps[y] = s.long_texts.size() == long_before ? stamp : 0;
  }
}

}  // namespace morv_pty
