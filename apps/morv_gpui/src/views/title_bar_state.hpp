// What the title bar keeps between frames: the account placeholder's flag.
#pragma once

namespace morv_native {

struct TitleBarState {
  bool signed_in = false;
};

}  // namespace morv_native
