// Byte streams that exercise the screen model the way real programs do:
// agent redraws, box drawing, wide and combining characters, erase and
// scrolling regions, every SGR form, the alternate screen, control strings,
// and recorded full-screen sessions. Built from code (or read from the
// recordings beside the tests), so every run sees the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv_pty {

struct CorpusStream {
  std::string name;
  std::string bytes;
  std::uint16_t rows = 32;
  std::uint16_t cols = 100;
  // Why the last column's style is left out of the comparison, if it is.
  std::string last_column_departure = "";
};

std::vector<CorpusStream> terminal_corpus();

// A recorded session from the tests' recordings directory (record.sh there
// makes them again); empty when the file is missing.
std::string read_recording(const std::string& file);

// Bytes as a C string literal, for reports.
std::string c_string(const std::string& bytes, std::size_t limit = 400);

}  // namespace morv_pty
