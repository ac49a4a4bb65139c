// One visitor from several lambdas, for `std::visit` over a variant whose
// alternatives each get their own body.
#pragma once

namespace morv_core {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace morv_core
