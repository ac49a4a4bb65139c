// TerminalScreen over libvterm: the escape scanner in front, the screen layer
// behind it, our scrollback on its push/pop callbacks, and the emulator's
// replies collected during a feed instead of written from inside it.
#include "morv_pty/terminal_screen.hpp"

#include <vterm.h>

#include <algorithm>

#include "escape_scanner.hpp"
#include "scrollback.hpp"

namespace morv_pty {
namespace {

// One very large write has crashed the emulator; strings are bounded by the
// scanner, everything else goes in pieces of at most this size.
constexpr std::size_t kFeedPiece = 4096;

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x110000) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

CellColor to_cell_color(const VTermColor& c) {
  if (c.type & VTERM_COLOR_DEFAULT_MASK) return DefaultColor{};
  if (VTERM_COLOR_IS_INDEXED(&c)) return IndexedColor{c.indexed.idx};
  return RgbColor{c.rgb.red, c.rgb.green, c.rgb.blue};
}

}  // namespace

struct TerminalScreen::Impl final : EscapeScanner::Sink {
  Impl(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_lines, TerminalTheme t)
      : theme(t), scrollback(scrollback_lines) {
    vt = vterm_new(std::max<int>(rows, 1), std::max<int>(cols, 1));
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Impl::on_output, this);
    screen = vterm_obtain_screen(vt);
    callbacks.settermprop = &Impl::on_termprop;
    callbacks.sb_pushline = &Impl::on_pushline;
    callbacks.sb_popline = &Impl::on_popline;
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  ~Impl() override { vterm_free(vt); }

  void pass(std::string_view bytes) override {
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), kFeedPiece);
      vterm_input_write(vt, bytes.data(), n);
      bytes.remove_prefix(n);
    }
  }
  void pass_string(std::string_view bytes) override {
    vterm_input_write(vt, bytes.data(), bytes.size());
  }
  void colour_query(int n) override {
    const Rgb& c = n == 10 ? theme.foreground : n == 11 ? theme.background : theme.cursor;
    replies += colour_query_reply(n, c);
  }

  static void on_output(const char* s, std::size_t len, void* user) {
    static_cast<Impl*>(user)->replies.append(s, len);
  }
  static int on_termprop(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate = val->boolean != 0;
    return 1;
  }
  static int on_pushline(int cols, const VTermScreenCell* cells, void* user) {
    static_cast<Impl*>(user)->scrollback.push(cols, cells);
    return 1;
  }
  static int on_popline(int cols, VTermScreenCell* cells, void* user) {
    auto* self = static_cast<Impl*>(user);
    VTermColor fg;
    VTermColor bg;
    vterm_state_get_default_colors(vterm_obtain_state(self->vt), &fg, &bg);
    fg.type = static_cast<std::uint8_t>((fg.type & ~VTERM_COLOR_DEFAULT_MASK) | VTERM_COLOR_DEFAULT_FG);
    bg.type = static_cast<std::uint8_t>((bg.type & ~VTERM_COLOR_DEFAULT_MASK) | VTERM_COLOR_DEFAULT_BG);
    return self->scrollback.pop(cols, cells, fg, bg) ? 1 : 0;
  }

  TerminalTheme theme;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  EscapeScanner scanner;
  Scrollback scrollback;
  std::string replies;
  bool cursor_visible = true;
  bool alternate = false;
};

TerminalScreen::TerminalScreen(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_lines,
                               TerminalTheme theme)
    : impl_(std::make_unique<Impl>(rows, cols, scrollback_lines, theme)) {}

TerminalScreen::~TerminalScreen() = default;

std::string TerminalScreen::feed(std::string_view bytes) {
  impl_->replies.clear();
  impl_->scanner.scan(bytes, *impl_);
  return std::move(impl_->replies);
}

void TerminalScreen::resize(std::uint16_t rows, std::uint16_t cols) {
  vterm_set_size(impl_->vt, std::max<int>(rows, 1), std::max<int>(cols, 1));
}

std::uint16_t TerminalScreen::rows() const {
  int rows = 0;
  int cols = 0;
  vterm_get_size(impl_->vt, &rows, &cols);
  return static_cast<std::uint16_t>(rows);
}

std::uint16_t TerminalScreen::cols() const {
  int rows = 0;
  int cols = 0;
  vterm_get_size(impl_->vt, &rows, &cols);
  return static_cast<std::uint16_t>(cols);
}

bool TerminalScreen::alternate_screen() const { return impl_->alternate; }

std::size_t TerminalScreen::scrollback_lines() const { return impl_->scrollback.size(); }

TerminalSnapshot TerminalScreen::snapshot() const {
  TerminalSnapshot snap;
  int rows = 0;
  int cols = 0;
  vterm_get_size(impl_->vt, &rows, &cols);
  snap.rows = static_cast<std::uint16_t>(rows);
  snap.cols = static_cast<std::uint16_t>(cols);
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &cursor);
  snap.cursor_row = static_cast<std::uint16_t>(std::clamp(cursor.row, 0, std::max(rows - 1, 0)));
  snap.cursor_col = static_cast<std::uint16_t>(std::clamp(cursor.col, 0, std::max(cols - 1, 0)));
  snap.hide_cursor = !impl_->cursor_visible;
  snap.app_cursor = impl_->scanner.app_cursor();
  snap.bracketed_paste = impl_->scanner.bracketed_paste();

  snap.cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  VTermScreenCell cell;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      TerminalCell& out = snap.cells[static_cast<std::size_t>(row) * cols + col];
      if (!vterm_screen_get_cell(impl_->screen, VTermPos{row, col}, &cell)) continue;
      if (cell.chars[0] == 0xFFFFFFFF) {
        out.wide_continuation = true;
      } else {
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) {
          append_utf8(out.contents, cell.chars[k]);
        }
      }
      out.fg = to_cell_color(cell.fg);
      out.bg = to_cell_color(cell.bg);
      out.bold = cell.attrs.bold != 0;
      out.italic = cell.attrs.italic != 0;
      out.underline = cell.attrs.underline != 0;
      out.inverse = cell.attrs.reverse != 0;
    }
  }
  return snap;
}

}  // namespace morv_pty
