#include "ui/frame_gate.hpp"

namespace morv_native::ui {

namespace {

// A time edge counts from a little before it: the input clock is summed
// from single-precision steps, and a frame built a moment early only finds
// that nothing changed yet, which the next due frame sees again.
constexpr double kEdgeSlack = 1e-3;

}  // namespace

double FrameGate::input_time_at(Time now) const {
  return input_time_ + std::chrono::duration<double>(now - began_).count();
}

FrameGate::Verdict FrameGate::judge(const Due& due, const std::function<bool()>& has_news) const {
  if (due.input || due.changed) return Verdict::Eventful;
  if (settle_) return Verdict::Timed;
  if (changes_at_ && input_time_at(due.now) >= *changes_at_ - kEdgeSlack) return Verdict::Timed;
  return has_news() ? Verdict::Eventful : Verdict::Skip;
}

void FrameGate::built(Verdict verdict, const Built& frame) {
  settle_ = verdict == Verdict::Eventful;
  began_ = frame.began;
  input_time_ = frame.input_time;
  changes_at_ = frame.changes_at;
  cadence_ = frame.cadence;
}

}  // namespace morv_native::ui
