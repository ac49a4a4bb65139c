// The byte parser for program output, after the DEC/ANSI state machine
// (ground, escape, control sequence, device control and operating system
// strings), with UTF-8 decoding in the ground state. Its state survives
// between calls, so output split anywhere is parsed as if whole. Every
// buffer it keeps is bounded: extra parameters are dropped, and an OSC
// string longer than kMaxOscBytes is discarded up to its terminator. DCS,
// SOS, PM and APC strings are read to their end and discarded. Bytes of 0x80
// and above are never C1 controls (they belong to UTF-8); C1 controls are
// recognised as the characters U+0080..U+009F. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utf8_decoder.hpp"

namespace morv_pty {

// The parameters of one control sequence. Empty parameters read as 0; a
// colon-separated sub-parameter is flagged as belonging to the one before.
struct CsiParams {
  static constexpr int kMax = 32;
  std::array<std::uint16_t, kMax> value{};
  std::array<bool, kMax> sub{};
  int count = 0;

  // Parameter `i`, or `fallback` when it is missing or 0.
  int get(int i, int fallback) const {
    return i < count && value[static_cast<std::size_t>(i)] != 0 ? value[static_cast<std::size_t>(i)]
                                                                : fallback;
  }
};

struct CsiSequence {
  CsiParams params;
  char marker = 0;                 // private marker "<", "=", ">" or "?", else 0
  std::string_view intermediates;  // 0x20..0x2F bytes before the final byte
  char final_byte = 0;
};

class VtHandler {
 public:
  virtual ~VtHandler() = default;
  // A run of printable ASCII (0x20..0x7E).
  virtual void print_ascii(std::string_view run) = 0;
  // Any other character, U+FFFD for invalid input included.
  virtual void print(char32_t cp) = 0;
  // A C0 control, or a C1 control as its code (0x80..0x9F).
  virtual void execute(std::uint8_t code) = 0;
  virtual void esc_dispatch(std::string_view intermediates, char final_byte) = 0;
  virtual void csi_dispatch(const CsiSequence& seq) = 0;
  // The body of a complete OSC string, without its introducer and terminator.
  virtual void osc_dispatch(std::string_view body) = 0;
};

class VtParser {
 public:
  static constexpr std::size_t kMaxOscBytes = 4096;

  void feed(std::string_view bytes, VtHandler& handler);
  std::size_t memory_bytes() const { return osc_.capacity(); }

 private:
  enum class State : std::uint8_t {
    Ground,
    Escape,
    EscapeIntermediate,
    CsiEntry,
    CsiParam,
    CsiIntermediate,
    CsiIgnore,
    OscString,
    IgnoreString,  // DCS, SOS, PM, APC: read to the terminator, dropped
    StringEscape,  // ESC inside a string: ST, or the start of a new sequence
  };

  void to_escape();
  void to_csi();
  void to_osc();
  void to_ignore_string();
  void c1(std::uint8_t code, VtHandler& h);
  void anywhere(std::uint8_t b, VtHandler& h);
  void escape_byte(std::uint8_t b, VtHandler& h);
  void csi_byte(std::uint8_t b, VtHandler& h);
  void csi_param(std::uint8_t b);
  void csi_finish_param();
  void collect(std::uint8_t b);
  void string_byte(std::uint8_t b, VtHandler& h);

  State state_ = State::Ground;
  State string_state_ = State::Ground;  // the string an ESC interrupted
  Utf8Decoder utf8_;
  CsiSequence csi_;
  std::uint32_t param_ = 0;
  bool param_started_ = false;
  bool next_sub_ = false;
  char inter_[2] = {0, 0};
  std::uint8_t inter_len_ = 0;
  bool inter_overflow_ = false;
  std::string osc_;
  bool osc_overflow_ = false;
};

}  // namespace morv_pty
