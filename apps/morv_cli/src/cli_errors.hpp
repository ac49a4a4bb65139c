// Converting the libraries' errors into the tool's error value so that the
// report shows the operating system's or parser's error as the cause of
// the library's text ("io: ...", then "Caused by:").
#pragma once

#include <string>
#include <system_error>

#include "morv_core/error.hpp"
#include "morv_git/error.hpp"
#include "morv_store/store_error.hpp"

namespace morv_cli {

morv_core::Error from_store(const morv_store::StoreError& error);
morv_core::Error from_git(const morv_git::GitError& error);
// The operating system's message, under `context` when it is not empty.
morv_core::Error from_os(std::error_code code, std::string context = {});

}  // namespace morv_cli
