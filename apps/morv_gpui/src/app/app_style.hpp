// The application's look for ImGui's own widgets, set once when the app is
// built, in the colours of the views' palette (views/palette.hpp).
#pragma once

namespace morv_native {

// Sets the style of the current ImGui context.
void apply_app_style();

}  // namespace morv_native
