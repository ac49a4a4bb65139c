// The toast: one short message in the window's bottom-right corner for
// `kToastSeconds` of input time. A newer message replaces it at once; it
// needs no dismissal. UI thread only.
#pragma once

#include <string>

#include "ui/context.hpp"

namespace morv_native {

inline constexpr double kToastSeconds = 2.6;

struct ToastState {
  std::string text;
  double until = 0.0;  // the input time it shows until

  // Shows `message` from input time `now` on.
  void show(std::string message, double now) {
    text = std::move(message);
    until = now + kToastSeconds;
  }
};

// Draws the toast while its time lasts, in the foreground layer.
void draw_toast(const ui::Context& ctx, const ToastState& toast);

}  // namespace morv_native
