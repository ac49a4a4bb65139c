// The program output the terminal benchmark plays, one kind per line of its
// report: each a deterministic stream of about the asked size that ends by
// clearing the screen and writing the end marker at the top left.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morv_pty::bench {

inline constexpr std::string_view kEndMarker = "MORV-BENCH-END";

// "ascii" (plain lines that scroll), "sgr" (a colour or attribute change
// every word), "truecolor" (a direct colour per character), "cjk-emoji"
// (wide characters), "tui" (full-screen repaints of a 100x32 screen, as a
// process monitor draws them), "mix" (all of these in turn). Empty for an
// unknown kind.
std::string make_workload(std::string_view kind, std::size_t bytes);

}  // namespace morv_pty::bench
