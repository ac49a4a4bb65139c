// Error conversions.
#include "cli_errors.hpp"

namespace morv_cli {

namespace {

template <class E>
morv_core::Error with_cause(const E& error) {
  if (auto cause = error.cause()) return morv_core::Error(*cause).context(error.message());
  return morv_core::Error(error.message());
}

}  // namespace

morv_core::Error from_store(const morv_store::StoreError& error) { return with_cause(error); }

morv_core::Error from_git(const morv_git::GitError& error) { return with_cause(error); }

morv_core::Error from_os(std::error_code code, std::string context) {
  morv_core::Error error(code.message());
  if (context.empty()) return error;
  return std::move(error).context(std::move(context));
}

}  // namespace morv_cli
