// Incremental UTF-8 decoding for program output that arrives split
// anywhere: a character cut between two reads is finished by the next one.
// Invalid input becomes U+FFFD, one per maximal invalid subpart (the
// longest prefix of a well-formed sequence, or one byte), as Unicode
// recommends. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "morv_core/utf8.hpp"

namespace morv_pty {

inline constexpr char32_t kReplacementChar = 0xFFFD;

using morv_core::append_utf8;

class Utf8Decoder {
 public:
  bool pending() const { return need_ != 0; }

  // Takes one byte of 0x80 or above and calls `out` with each character it
  // completes (at most two: a U+FFFD for a cut-off sequence, then this byte
  // as a one-byte invalid subpart).
  template <class Out>
  void put(std::uint8_t b, Out&& out) {
    if (need_ != 0) {
      if (b >= lo_ && b <= hi_) {
        cp_ = (cp_ << 6) | (b & 0x3Fu);
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--need_ == 0) out(static_cast<char32_t>(cp_));
        return;
      }
      need_ = 0;
      out(kReplacementChar);
    }
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need_ = 1;
      cp_ = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need_ = 2;
      cp_ = b & 0x0Fu;
      if (b == 0xE0) lo_ = 0xA0;
      if (b == 0xED) hi_ = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need_ = 3;
      cp_ = b & 0x07u;
      if (b == 0xF0) lo_ = 0x90;
      if (b == 0xF4) hi_ = 0x8F;  // nothing above U+10FFFF
    } else {
      out(kReplacementChar);
    }
  }

  // A byte below 0x80 interrupts a pending sequence: it ends as U+FFFD.
  template <class Out>
  void interrupt(Out&& out) {
    if (need_ == 0) return;
    need_ = 0;
    out(kReplacementChar);
  }

  void reset() { need_ = 0; }

 private:
  std::uint32_t cp_ = 0;
  std::uint8_t need_ = 0;  // continuation bytes still expected
  std::uint8_t lo_ = 0x80;
  std::uint8_t hi_ = 0xBF;
};

}  // namespace morv_pty
