// Environment blocks as "NAME=value" entries and the program search on PATH:
// the one way every child of Morv gets its environment and its executable,
// whether it runs on pipes or on a pseudo-terminal; and `EnvLookup`, the one
// seam through which the libraries and programs read variables, so that
// tests hand in a table instead of changing the process environment. Pure
// except for `current_environment`, `set_for_this_process`, `process_env`
// and `find_program`, which read or change the process state and read the
// file system.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morv_core {

using EnvOverlay = std::vector<std::pair<std::string, std::string>>;

// Looks an environment variable up: none when unset (an empty value counts
// as set). Values are raw bytes.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment (getenv). Not safe while another thread changes
// it.
EnvLookup process_env();

// Used when the child's environment has no PATH, as the C library does.
inline constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

// This process's environment, as the programs it starts get it: without
// what `set_for_this_process` added. Not safe while another thread changes
// it.
std::vector<std::string> current_environment();

// Sets `name` to `value` for this process alone, unless it is set already
// (then the value found stays, and is passed on as before). For a setting
// of a library inside this process that the programs it starts must not
// inherit. Call while no other thread reads the environment.
void set_for_this_process(std::string_view name, std::string_view value);

// Sets `name` in place when present (the first entry of that name), else
// appends it.
void set_environment_entry(std::vector<std::string>& env, std::string_view name,
                           std::string_view value);
void remove_environment_entry(std::vector<std::string>& env, std::string_view name);
std::optional<std::string_view> environment_entry(const std::vector<std::string>& env,
                                                  std::string_view name);

// `base` with entries lacking "=" and repeated names dropped (the later value
// wins), then `overlay` set on top: base order kept, new names follow in
// overlay order, a later overlay entry of the same name wins.
std::vector<std::string> overlay_environment(
    const std::vector<std::string>& base,
    std::span<const std::pair<std::string, std::string>> overlay);

// `program` unchanged when it holds a "/"; else the first executable regular
// file named `program` in the directories of `search_path` (an empty entry is
// the current directory). A directory given relative to the current
// directory yields an absolute path, so a child that changes its directory
// before exec cannot pick up a program of the same name there. Fails with
// ENOENT when nothing matches, EACCES when only unexecutable files do.
[[nodiscard]] std::expected<std::string, int> find_program(std::string_view program,
                                                           std::string_view search_path);

}  // namespace morv_core
