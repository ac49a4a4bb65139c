#include "curl_library.hpp"

#include <dlfcn.h>

#include <string>

#include "morv_core/log.hpp"
#include "platform_fs.hpp"

namespace morv_update {
namespace {

// The user sees a fixed text; the loader's own reason, which names files
// and symbols, goes to the log.
UpdateError cannot_load(const char* file, const char* text) {
  const char* reason = ::dlerror();
  morv_core::log::warn("morv_update", text,
                       {{"file", file}, {"error", reason != nullptr ? reason : "none"}});
  return UpdateError::http(text);
}

template <typename Function>
bool find(void* library, const char* name, Function*& into) {
  into = reinterpret_cast<Function*>(::dlsym(library, name));
  return into != nullptr;
}

}  // namespace

std::expected<CurlLibrary, UpdateError> load_curl_library(const char* file) {
  // RTLD_LOCAL keeps its symbols to these pointers; it is never unloaded,
  // as TLS libraries keep per-thread state that outlives any one call.
  void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::unexpected(cannot_load(file, "cannot load libcurl"));
  CurlLibrary curl{};
  CURLcode (*global_init)(long) = nullptr;
  if (!find(library, "curl_global_init", global_init) ||
      !find(library, "curl_easy_init", curl.easy_init) ||
      !find(library, "curl_easy_setopt", curl.easy_setopt) ||
      !find(library, "curl_easy_perform", curl.easy_perform) ||
      !find(library, "curl_easy_getinfo", curl.easy_getinfo) ||
      !find(library, "curl_easy_cleanup", curl.easy_cleanup) ||
      !find(library, "curl_easy_strerror", curl.easy_strerror)) {
    return std::unexpected(cannot_load(file, "libcurl lacks a call it needs"));
  }
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return std::unexpected(cannot_load(file, "libcurl failed to initialise"));
  return curl;
}

std::expected<const CurlLibrary*, UpdateError> curl_library() {
  // Loaded and initialised exactly once, by whichever thread comes first;
  // the others wait for it.
  static const std::expected<CurlLibrary, UpdateError> loaded =
      load_curl_library(platform::curl_library_file());
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

}  // namespace morv_update
