// Software GL's rasterizer threads. llvmpipe rasterizes on a pool of
// threads, one per processor, which it wakes for every frame it draws and
// waits for before the picture can be read. The window mostly draws a few
// changed cells at a time: waking the pool costs far more than drawing
// them (0.4 to 0.9 ms on a loaded machine, against 30 us on the drawing
// thread itself), and the processor time of a screenful redrawn again and
// again is lower on one thread too. So the window asks llvmpipe to
// rasterize on the drawing thread, unless the user chose a number of
// threads (in the launching environment or the login shell's). Other
// drivers ignore the setting, and the programs the window starts never see
// it: an agent's own GL programs keep llvmpipe's usual pool.
#pragma once

namespace morv_native::ui {

// After the login shell's variables are in, while no thread that reads the
// environment runs, and before GL starts, which is when llvmpipe reads it.
void rasterize_software_gl_on_drawing_thread();

}  // namespace morv_native::ui
