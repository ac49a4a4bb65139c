// Select Graphic Rendition: applies the parameters of one SGR sequence to
// the pen. Both forms of the extended colours are read: semicolons
// ("38;2;R;G;B", "38;5;N") and colons ("38:2:CS:R:G:B", "38:2:R:G:B",
// "38:5:N"). Underline colours (58, 59) are read and ignored; a colour with
// a value out of range is ignored, its parameters still consumed.
#pragma once

#include "cell.hpp"
#include "vt_parser.hpp"

namespace morv_pty {

void apply_sgr(const CsiParams& params, Rendition& pen);

}  // namespace morv_pty
