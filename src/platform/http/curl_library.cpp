/*
 * Opens libcurl at run time, resolves each entry point this layer uses into one static
 * CurlLibrary, and runs curl_global_init on it. LoadCurlLibrary caches the result of the first
 * Load, so the loading and the global init happen at most once per process.
 */
#include "platform/http/curl_library.h"

#include <dlfcn.h>

namespace cb::platform {
namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

const CurlLibrary* Load() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static CurlLibrary api;
  const bool complete = Resolve(library, "curl_global_init", api.global_init) &&
                        Resolve(library, "curl_easy_init", api.easy_init) &&
                        Resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
                        Resolve(library, "curl_easy_reset", api.easy_reset) &&
                        Resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                        Resolve(library, "curl_easy_perform", api.easy_perform) &&
                        Resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
                        Resolve(library, "curl_easy_strerror", api.easy_strerror) &&
                        Resolve(library, "curl_share_init", api.share_init) &&
                        Resolve(library, "curl_share_setopt", api.share_setopt) &&
                        Resolve(library, "curl_slist_append", api.slist_append) &&
                        Resolve(library, "curl_slist_free_all", api.slist_free_all);
  // The && chain stops at the first name it cannot find, and one miss fails the whole load.
  if (!complete) return nullptr;
  // Not thread-safe in this curl version: done here, once, before any handle.
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary() {
  // A function-local static is initialised once even under concurrent first calls; a failed load
  // stays null and is never attempted again.
  static const CurlLibrary* const loaded = Load();
  return loaded;
}

}  // namespace cb::platform
