// libcurl, loaded on the first HTTP request instead of with the program:
// the library and the two dozen it brings (TLS, Kerberos, LDAP, SSH) would
// otherwise be mapped and relocated before the desktop program's `main`
// runs, every launch, for a client that only the update pass uses, on its
// own thread, after the window is up. The install program never fetches
// and so never loads it. Loaded once per process and kept; safe from any
// thread.
#pragma once

#include <curl/curl.h>

#include <expected>

#include "morv_update/update_error.hpp"

namespace morv_update {

// The libcurl calls the HTTP client makes.
struct CurlLibrary {
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
};

// The process's libcurl, initialised; loaded on the first call. Fails as
// an `Http` error, "cannot load libcurl" when the loader cannot load it,
// "libcurl lacks a call it needs" when it is not libcurl or too old, and
// "libcurl failed to initialise"; the same way on every later call.
std::expected<const CurlLibrary*, UpdateError> curl_library();

// Loads and initialises the library `file` names, as `curl_library` does;
// each call loads it again (for tests of what a missing library gives).
std::expected<CurlLibrary, UpdateError> load_curl_library(const char* file);

}  // namespace morv_update
