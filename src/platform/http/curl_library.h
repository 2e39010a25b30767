// libcurl, loaded when the first exchange needs it rather than with the
// program: its dependencies (TLS, SSH, LDAP, Kerberos, IDN, ...) are dozens
// of libraries whose loading would add about a fifth to the window's start,
// and a run whose cards all carry their translations never needs them.
#pragma once

#define CURL_DISABLE_TYPECHECK  // calls go through the pointers below
#include <curl/curl.h>

namespace cb::platform {

// The entry points of libcurl this layer uses.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* curl);
  void (*easy_reset)(CURL* curl);
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  CURLSH* (*share_init)();
  CURLSHcode (*share_setopt)(CURLSH* share, CURLSHoption option, ...);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// libcurl's entry points, loaded (and curl_global_init run) on the first
// call from whichever thread comes first; null when the library or one of
// its entry points cannot be found. Never unloaded.
const CurlLibrary* LoadCurlLibrary();

}  // namespace cb::platform
