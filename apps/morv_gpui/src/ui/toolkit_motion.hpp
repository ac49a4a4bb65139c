// What ImGui itself changes from one frame to the next without any input:
// a window in its first frames (hidden while it measures itself, then
// fitted), one that fits itself to contents that changed, a scroll that a
// frame asked for and the next applies, the text cursor's blink in an
// active text field, and its own key and button repeats while one is held.
// Read after a frame was built; the window loop builds the next frame from
// that input time on (`FrameGate`).
#pragma once

#include <optional>

namespace morv_native::ui {

// The input time at which the current ImGui context next changes by itself,
// or none when it holds still.
std::optional<double> toolkit_changes_at();

}  // namespace morv_native::ui
