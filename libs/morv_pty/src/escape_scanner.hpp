// The byte scanner in front of the emulator. The emulator mis-parses an OSC
// or DCS string that reaches it in two pieces, and pseudo-terminal reads
// split output anywhere; so this scanner holds back an unfinished string
// (bounded in size) and hands it over whole once its terminator arrived. On
// the way it answers the colour queries OSC 10, 11 and 12 and follows the
// two modes the emulator does not report: application cursor keys (DEC
// private mode 1) and bracketed paste (2004). Its state survives between
// calls, so sequences split across reads are seen whole. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morv_pty {

class EscapeScanner {
 public:
  // Longest string kept for the emulator; a longer one (an inline image, a
  // runaway title) is dropped whole up to its terminator.
  static constexpr std::size_t kMaxStringBytes = 4096;

  class Sink {
   public:
    virtual ~Sink() = default;
    // Bytes for the emulator that may be split further.
    virtual void pass(std::string_view bytes) = 0;
    // One complete OSC or DCS string (from its ESC through its terminator)
    // that must reach the emulator in one write.
    virtual void pass_string(std::string_view bytes) = 0;
    // The program asked for colour 10 (foreground), 11 (background) or 12
    // (cursor); called at the query's place in the stream.
    virtual void colour_query(int n) = 0;
  };

  void scan(std::string_view chunk, Sink& sink);

  bool app_cursor() const { return app_cursor_; }
  bool bracketed_paste() const { return bracketed_paste_; }

 private:
  enum class State : std::uint8_t {
    Ground,
    Escape,        // after ESC
    Csi,           // after ESC [
    String,        // inside a held OSC or DCS
    StringEscape,  // ESC inside a held string
    Discard,       // inside a string too long to keep
    DiscardEscape,
  };

  void finish_csi(char final_byte);
  void finish_string(Sink& sink);

  State state_ = State::Ground;
  // The ESC that began the current escape was left out of what has been
  // passed so far and is not in the current chunk.
  bool esc_withheld_ = false;
  std::string held_;  // the unfinished string, from its ESC
  std::string csi_;   // parameter and intermediate bytes of the current CSI
  bool csi_overflow_ = false;
  bool app_cursor_ = false;
  bool bracketed_paste_ = false;
};

}  // namespace morv_pty
