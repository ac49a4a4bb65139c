// The report a failed command writes to standard error: "Error: " with the
// outermost message, then the chain of causes under "Caused by:".
#pragma once

#include <string>

#include "morv_core/error.hpp"

namespace morv_cli {

// Ends with a line break.
std::string format_error_report(const morv_core::Error& error);

}  // namespace morv_cli
