// The application layers' error value and its context chain.
#include "morv_core/error.hpp"

namespace morv_core {

Error::Error(std::string message) { chain_.push_back(std::move(message)); }

Error Error::context(std::string message) && {
  chain_.push_back(std::move(message));
  return std::move(*this);
}

Error Error::context(std::string message) const& {
  Error copy = *this;
  return std::move(copy).context(std::move(message));
}

std::vector<std::string> Error::chain() const { return {chain_.rbegin(), chain_.rend()}; }

}  // namespace morv_core
