// Error conversions.
#include "cli_errors.hpp"

namespace morv_cli {

morv_core::Error from_store(const morv_store::StoreError& error) {
  if (auto cause = error.cause()) return morv_core::Error(*cause).context(error.message());
  return morv_core::Error(error.message());
}

morv_core::Error from_git(const morv_git::GitError& error) {
  if (auto source = error.source())
    return morv_core::Error(source->message()).context(error.message());
  return morv_core::Error(error.message());
}

morv_core::Error from_os(std::error_code code, std::string context) {
  morv_core::Error error(code.message());
  if (context.empty()) return error;
  return std::move(error).context(std::move(context));
}

}  // namespace morv_cli
