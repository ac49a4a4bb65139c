// The login-shell command line: fish takes its command differently from the
// POSIX shells, which get the command text "$@" so that each argument stays
// one word whatever it contains.
#include "morv_pty/user_shell.hpp"

#include <string_view>

#include "morv_core/utf8.hpp"

namespace morv_pty {
namespace {

// The last path component without its final extension; a component whose
// only dot is its first character, and "..", are their own stem.
std::string_view file_stem(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return name;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::vector<std::string> login_shell_args(const std::string& shell, const std::string& program,
                                          const std::vector<std::string>& args) {
  std::vector<std::string> out;
  const std::string_view stem = file_stem(shell);
  if (morv_core::is_valid_utf8(stem) && stem == "fish") {
    out = {"--login", "--interactive", "--command", "$argv"};
  } else {
    out = {"-ilc", "\"$@\"", "morv-agent"};
  }
  out.push_back(program);
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

}  // namespace morv_pty
