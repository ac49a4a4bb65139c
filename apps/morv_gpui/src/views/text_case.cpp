#include "views/text_case.hpp"

#include <utf8proc.h>

#include "morv_core/utf8.hpp"

namespace morv_native {

std::string unicode_lower(std::string_view text) {
  const std::string valid = morv_core::utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(valid.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) break;
    utf8proc_uint8_t buffer[4];
    const utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(cp), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace morv_native
