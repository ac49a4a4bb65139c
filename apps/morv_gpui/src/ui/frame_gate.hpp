// Which due frames the window loop builds. A frame is built when input
// arrived, when a repaint was asked for at once (something changed: output,
// a finished action, a status), when the input clock reached a time at
// which the last frame said its picture changes by itself (a blink, a
// toast's end, an animation), and the frame after an eventful one, so that
// a state that lasts one frame (a form's opening frame, a window ImGui
// shows from its second frame) ends as it always did. A frame that only the
// repaint cadence made due is built only when the application says that
// something it reads changed (`App::has_news`); otherwise it is left out,
// and the cadence goes on as the last built frame asked. Pure logic on the
// loop's thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace morv_native::ui {

class FrameGate {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // A frame due at loop time `now`.
  struct Due {
    Time now;
    bool input = false;    // input or a window event arrived
    bool changed = false;  // a repaint was asked for at once
  };
  // What a built frame said about itself.
  struct Built {
    Time began;                        // loop time when its input clock was read
    double input_time = 0.0;           // its input clock, seconds
    std::optional<double> changes_at;  // input time of its next change by time alone
    std::optional<std::chrono::milliseconds> cadence;  // the shortest repaint delay it asked for
  };

  // Why a due frame is built, or that it is left out. Eventful: input, a
  // request at once or news; timed: a time edge or the frame after an
  // eventful one.
  enum class Verdict { Skip, Timed, Eventful };

  // `has_news` is asked only when nothing else decides.
  Verdict judge(const Due& due, const std::function<bool()>& has_news) const;
  // After the frame was built for `verdict`.
  void built(Verdict verdict, const Built& frame);

  // The repaint delay that keeps the cadence after a frame was left out:
  // the last built frame's, as a frame equal to it would ask again.
  std::optional<std::chrono::milliseconds> cadence() const { return cadence_; }
  // The input clock a frame built at `now` would read.
  double input_time_at(Time now) const;

 private:
  bool settle_ = true;  // the first frame, and the one after an eventful frame
  Time began_{};
  double input_time_ = 0.0;
  std::optional<double> changes_at_;
  std::optional<std::chrono::milliseconds> cadence_;
};

}  // namespace morv_native::ui
