#include "ui/software_gl.hpp"

#include <stdlib.h>

namespace morv_native::ui {

void rasterize_software_gl_on_drawing_thread() { setenv("LP_NUM_THREADS", "0", /*replace=*/0); }

}  // namespace morv_native::ui
