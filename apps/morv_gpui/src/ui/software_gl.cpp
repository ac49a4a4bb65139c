#include "ui/software_gl.hpp"

#include "morv_core/environment.hpp"

namespace morv_native::ui {

void rasterize_software_gl_on_drawing_thread() {
  morv_core::set_for_this_process("LP_NUM_THREADS", "0");
}

}  // namespace morv_native::ui
