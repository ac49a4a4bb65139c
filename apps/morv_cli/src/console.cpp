// Unbuffered-by-line writes to the tool's standard streams.
#include "console.hpp"

#include <string>

namespace morv_cli {

namespace {
void write_flushed(std::FILE* f, std::string_view text, bool newline) {
  std::fwrite(text.data(), 1, text.size(), f);
  if (newline) std::fputc('\n', f);
  std::fflush(f);
}
}  // namespace

void Console::line(std::string_view text) const { write_flushed(out_, text, true); }
void Console::warning(std::string_view text) const {
  write_flushed(err_, "warning: " + std::string(text), true);
}
void Console::write_out(std::string_view text) const { write_flushed(out_, text, false); }
void Console::write_err(std::string_view text) const { write_flushed(err_, text, false); }

}  // namespace morv_cli
