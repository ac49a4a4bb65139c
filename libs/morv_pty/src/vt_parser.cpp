// The state machine. Ground text is handed on in runs; everything else goes
// byte by byte. A byte that cannot continue the current sequence (a UTF-8
// byte in a control sequence, a new escape inside a string) ends it and is
// read again in the state it led to.
#include "vt_parser.hpp"

#include <algorithm>

namespace morv_pty {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kDel = 0x7F;

bool is_printable_ascii(std::uint8_t b) { return b >= 0x20 && b < kDel; }

}  // namespace

void VtParser::feed(std::string_view bytes, VtHandler& h) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  auto decoded = [&](char32_t cp) {
    if (cp >= 0x80 && cp <= 0x9F) {
      c1(static_cast<std::uint8_t>(cp), h);
    } else {
      h.print(cp);
    }
  };
  auto interrupted = [&](char32_t cp) { h.print(cp); };

  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    switch (state_) {
      case State::Ground:
        if (is_printable_ascii(b)) {
          utf8_.interrupt(interrupted);
          std::size_t j = i + 1;
          while (j < n && is_printable_ascii(p[j])) ++j;
          h.print_ascii(bytes.substr(i, j - i));
          i = j;
          continue;
        }
        if (b >= 0x80) {
          utf8_.put(b, decoded);
        } else {
          utf8_.interrupt(interrupted);
          anywhere(b, h);
        }
        ++i;
        continue;
      case State::Escape:
      case State::EscapeIntermediate:
      case State::CsiEntry:
      case State::CsiParam:
      case State::CsiIntermediate:
      case State::CsiIgnore:
        if (b >= 0x80) {
          state_ = State::Ground;  // read again as text
          continue;
        }
        if (b < 0x20) {
          anywhere(b, h);
        } else if (b != kDel) {
          if (state_ == State::Escape || state_ == State::EscapeIntermediate) {
            escape_byte(b, h);
          } else {
            csi_byte(b, h);
          }
        }
        ++i;
        continue;
      case State::OscString:
      case State::IgnoreString: {
        // Long strings (inline images) go by in bulk.
        std::size_t j = i;
        while (j < n && p[j] >= 0x20) ++j;
        if (state_ == State::OscString && j > i && !osc_overflow_) {
          if (osc_.size() + (j - i) <= kMaxOscBytes) {
            osc_.append(bytes.substr(i, j - i));
          } else {
            osc_overflow_ = true;
            osc_.clear();
            osc_.shrink_to_fit();
          }
        }
        i = j;
        if (i < n) {
          string_byte(p[i], h);
          ++i;
        }
        continue;
      }
      case State::StringEscape:
        if (b == '\\') {
          if (string_state_ == State::OscString && !osc_overflow_) h.osc_dispatch(osc_);
          osc_.clear();
          state_ = State::Ground;
          ++i;
        } else {
          osc_.clear();
          to_escape();  // the string is abandoned; the ESC begins a sequence
        }
        continue;
    }
  }
}

void VtParser::anywhere(std::uint8_t b, VtHandler& h) {
  if (b == kEsc) {
    to_escape();
  } else if (b == kCan || b == kSub) {
    state_ = State::Ground;
  } else if (b != kDel) {
    h.execute(b);
  }
}

void VtParser::c1(std::uint8_t code, VtHandler& h) {
  switch (code) {
    case 0x90:  // DCS
    case 0x98:  // SOS
    case 0x9E:  // PM
    case 0x9F:  // APC
      to_ignore_string();
      break;
    case 0x9B:
      to_csi();
      break;
    case 0x9D:
      to_osc();
      break;
    case 0x9C:  // a lone ST ends nothing
      break;
    default:
      h.execute(code);
      break;
  }
}

void VtParser::to_escape() {
  state_ = State::Escape;
  inter_len_ = 0;
  inter_overflow_ = false;
}

void VtParser::to_csi() {
  state_ = State::CsiEntry;
  csi_.params.count = 0;
  csi_.marker = 0;
  param_ = 0;
  param_started_ = false;
  next_sub_ = false;
  inter_len_ = 0;
  inter_overflow_ = false;
}

void VtParser::to_osc() {
  state_ = State::OscString;
  osc_.clear();
  osc_overflow_ = false;
}

void VtParser::to_ignore_string() { state_ = State::IgnoreString; }

void VtParser::collect(std::uint8_t b) {
  if (inter_len_ < sizeof inter_) {
    inter_[inter_len_++] = static_cast<char>(b);
  } else {
    inter_overflow_ = true;
  }
}

void VtParser::escape_byte(std::uint8_t b, VtHandler& h) {
  if (b <= 0x2F) {
    collect(b);
    state_ = State::EscapeIntermediate;
    return;
  }
  if (state_ == State::Escape) {
    switch (b) {
      case '[':
        to_csi();
        return;
      case ']':
        to_osc();
        return;
      case 'P':
      case 'X':
      case '^':
      case '_':
        to_ignore_string();
        return;
      default:
        break;
    }
  }
  state_ = State::Ground;
  if (!inter_overflow_) h.esc_dispatch(std::string_view(inter_, inter_len_), static_cast<char>(b));
}

void VtParser::csi_param(std::uint8_t b) {
  param_started_ = true;
  if (b >= '0' && b <= '9') {
    param_ = std::min<std::uint32_t>(param_ * 10 + (b - '0'), 0xFFFF);
    return;
  }
  csi_finish_param();
  next_sub_ = b == ':';
}

void VtParser::csi_finish_param() {
  CsiParams& ps = csi_.params;
  if (ps.count < CsiParams::kMax) {
    ps.value[static_cast<std::size_t>(ps.count)] = static_cast<std::uint16_t>(param_);
    ps.sub[static_cast<std::size_t>(ps.count)] = next_sub_;
    ++ps.count;
  }
  param_ = 0;
  next_sub_ = false;
}

void VtParser::csi_byte(std::uint8_t b, VtHandler& h) {
  const bool is_final = b >= 0x40;
  const bool is_intermediate = b <= 0x2F;
  const bool is_param = b >= 0x30 && b <= 0x3B;
  const bool is_marker = b >= 0x3C && b <= 0x3F;
  switch (state_) {
    case State::CsiEntry:
    case State::CsiParam:
      if (is_param) {
        csi_param(b);
        state_ = State::CsiParam;
      } else if (is_marker) {
        if (state_ == State::CsiEntry) {
          csi_.marker = static_cast<char>(b);
          state_ = State::CsiParam;
        } else {
          state_ = State::CsiIgnore;
        }
      } else if (is_intermediate) {
        collect(b);
        state_ = State::CsiIntermediate;
      }
      break;
    case State::CsiIntermediate:
      if (is_intermediate) {
        collect(b);
      } else if (!is_final) {
        state_ = State::CsiIgnore;
      }
      break;
    default:  // CsiIgnore
      if (is_final) state_ = State::Ground;
      return;
  }
  if (!is_final) return;
  state_ = State::Ground;
  if (inter_overflow_) return;
  if (param_started_) csi_finish_param();
  csi_.intermediates = std::string_view(inter_, inter_len_);
  csi_.final_byte = static_cast<char>(b);
  h.csi_dispatch(csi_);
}

void VtParser::string_byte(std::uint8_t b, VtHandler& h) {
  if (b == kEsc) {
    string_state_ = state_;
    state_ = State::StringEscape;
  } else if (b == kCan || b == kSub) {
    osc_.clear();
    state_ = State::Ground;
  } else if (b == kBel && state_ == State::OscString) {
    if (!osc_overflow_) h.osc_dispatch(osc_);
    osc_.clear();
    state_ = State::Ground;
  }
  // Other controls inside a string are ignored.
}

}  // namespace morv_pty
