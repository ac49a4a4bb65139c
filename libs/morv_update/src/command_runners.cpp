// The command runners over the process runner.
#include "morv_update/command_runners.hpp"

#include <fmt/format.h>

#include "morv_core/utf8.hpp"
#include "process_run.hpp"

namespace morv_update {

std::string utf8_error_description(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
    }
    for (std::size_t k = 1; k <= need; ++k) {
      if (i + k >= bytes.size()) {
        return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      }
      const unsigned char c = at(i + k);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (c < lo || c > hi)
        return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
    }
    i += need + 1;
  }
  return {};
}

std::expected<std::string, UpdateError> command_stdout(const ToolCommand& command,
                                                       std::string_view description) {
  auto run = run_to_completion(command.program, command.args);
  if (!run) return std::unexpected(UpdateError::io(run.error(), "start", command.program));
  if (!run->success)
    return std::unexpected(UpdateError::authenticity(fmt::format("{} failed", description)));
  if (const std::string why = utf8_error_description(run->out); !why.empty()) {
    return std::unexpected(
        UpdateError::integrity(fmt::format("{} returned invalid UTF-8: {}", description, why)));
  }
  return std::string(morv_core::trim_white_space(run->out));
}

std::expected<void, UpdateError> checked_command(const ToolCommand& command,
                                                 std::string_view description) {
  auto run = run_to_completion(command.program, command.args);
  if (!run) return std::unexpected(UpdateError::io(run.error(), "start", command.program));
  if (run->success) return {};
  const std::string err = morv_core::utf8_lossy(run->err);
  const std::string_view trimmed = morv_core::trim_white_space(err);
  if (trimmed.empty())
    return std::unexpected(UpdateError::authenticity(fmt::format("{} failed", description)));
  return std::unexpected(
      UpdateError::authenticity(fmt::format("{} failed: {}", description, trimmed)));
}

std::expected<std::string, UpdateError> command_combined_output(const ToolCommand& command) {
  auto run = run_to_completion(command.program, command.args);
  if (!run) return std::unexpected(UpdateError::io(run.error(), "start", command.program));
  if (!run->success) {
    return std::unexpected(UpdateError::authenticity("inspect application code signature failed"));
  }
  return morv_core::utf8_lossy(run->out) + "\n" + morv_core::utf8_lossy(run->err);
}

}  // namespace morv_update
