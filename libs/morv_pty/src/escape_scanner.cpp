// Scanner states follow the usual VT parser: ground, escape, control
// sequence, and string (OSC/DCS). Ground text is passed on in place; only a
// held string is copied.
#include "escape_scanner.hpp"

#include <cstring>

namespace morv_pty {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr std::size_t kMaxCsiBytes = 64;

bool is_string_start(char c) { return c == ']' || c == 'P'; }

// The index of the first BEL or ESC at or after `from`, or `size`.
std::size_t find_string_end(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == kBel || s[i] == kEsc) return i;
  }
  return s.size();
}

}  // namespace

void EscapeScanner::scan(std::string_view chunk, Sink& sink) {
  const std::size_t n = chunk.size();
  std::size_t start = 0;  // first byte of the chunk not yet passed or held
  auto flush = [&](std::size_t end) {
    if (end > start) sink.pass(chunk.substr(start, end - start));
    start = end;
  };
  // At an ESC in the chunk: pass what came before and leave the ESC pending
  // at the front of the region.
  auto enter_escape = [&](std::size_t at) {
    flush(at);
    esc_withheld_ = false;
    state_ = State::Escape;
  };

  std::size_t i = 0;
  while (i < n) {
    switch (state_) {
      case State::Ground: {
        const void* hit = std::memchr(chunk.data() + i, kEsc, n - i);
        if (hit == nullptr) {
          i = n;
          break;
        }
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - chunk.data());
        enter_escape(i);
        ++i;
        break;
      }
      case State::Escape: {
        const char c = chunk[i];
        if (is_string_start(c)) {
          // Whatever is in the region before the ESC was flushed on entry.
          held_.assign({kEsc, c});
          state_ = State::String;
          start = i + 1;
          esc_withheld_ = false;
          ++i;
          break;
        }
        if (esc_withheld_) {
          sink.pass(std::string_view(&kEsc, 1));
          esc_withheld_ = false;
          start = i;
        }
        if (c == kEsc) {
          enter_escape(i);
        } else if (c == '[') {
          csi_.clear();
          csi_overflow_ = false;
          state_ = State::Csi;
        } else {
          if (c == 'c') app_cursor_ = bracketed_paste_ = false;  // full reset
          state_ = State::Ground;
        }
        ++i;
        break;
      }
      case State::Csi: {
        const char c = chunk[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == kEsc) {
          enter_escape(i);
        } else if (u >= 0x40 && u <= 0x7E) {
          finish_csi(c);
          state_ = State::Ground;
        } else if (u >= 0x20 && u <= 0x3F) {
          if (csi_.size() < kMaxCsiBytes) {
            csi_.push_back(c);
          } else {
            csi_overflow_ = true;
          }
        } else if (u == 0x18 || u == 0x1A) {
          state_ = State::Ground;  // cancelled
        }
        ++i;
        break;
      }
      case State::String:
      case State::Discard: {
        const std::size_t end = find_string_end(chunk, i);
        if (state_ == State::String) {
          held_.append(chunk.substr(i, end - i));
          if (held_.size() > kMaxStringBytes) {
            held_.clear();
            held_.shrink_to_fit();
            state_ = State::Discard;
          }
        }
        i = end;
        start = i;
        if (i == n) break;
        if (chunk[i] == kBel) {
          if (state_ == State::String) {
            held_.push_back(kBel);
            finish_string(sink);
          }
          state_ = State::Ground;
        } else {
          state_ = state_ == State::String ? State::StringEscape : State::DiscardEscape;
        }
        ++i;
        start = i;
        break;
      }
      case State::StringEscape:
      case State::DiscardEscape: {
        const bool keep = state_ == State::StringEscape;
        if (chunk[i] == '\\') {
          if (keep) {
            held_.append({kEsc, '\\'});
            finish_string(sink);
          }
          state_ = State::Ground;
          ++i;
          start = i;
        } else {
          // Any other escape cancels the string and begins a new sequence;
          // its ESC was consumed with the string.
          held_.clear();
          state_ = State::Escape;
          esc_withheld_ = true;
          start = i;
        }
        break;
      }
    }
  }

  if (state_ == State::Escape && !esc_withheld_) {
    // A lone ESC ends the chunk: it may open a string, so keep it back.
    esc_withheld_ = true;
    start = n;
  }
  flush(n);
}

void EscapeScanner::finish_csi(char final_byte) {
  if (csi_overflow_) return;
  if (final_byte == 'p' && csi_ == "!") {  // soft reset
    app_cursor_ = false;
    return;
  }
  if ((final_byte != 'h' && final_byte != 'l') || csi_.empty() || csi_[0] != '?') return;
  const bool on = final_byte == 'h';
  std::size_t pos = 1;
  while (pos <= csi_.size()) {
    std::size_t end = csi_.find(';', pos);
    if (end == std::string::npos) end = csi_.size();
    const std::string_view param(csi_.data() + pos, end - pos);
    if (param == "1") app_cursor_ = on;
    if (param == "2004") bracketed_paste_ = on;
    pos = end + 1;
  }
}

void EscapeScanner::finish_string(Sink& sink) {
  // held_ is ESC, ']' or 'P', the body, then BEL or ESC '\'.
  if (held_[1] == ']') {
    const std::size_t term = held_.back() == kBel ? 1 : 2;
    const std::string_view body(held_.data() + 2, held_.size() - 2 - term);
    if (body == "10;?") sink.colour_query(10);
    if (body == "11;?") sink.colour_query(11);
    if (body == "12;?") sink.colour_query(12);
  }
  sink.pass_string(held_);
  held_.clear();
}

}  // namespace morv_pty
