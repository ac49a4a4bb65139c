// Directory-path equality as the store and its callers match paths: both
// canonical forms (links resolved) compared component by component, or the
// unchanged paths when either cannot be resolved. Never fails.
#pragma once

#include "morv_core/paths.hpp"

namespace morv_store {

using morv_core::paths_equal;

}  // namespace morv_store
