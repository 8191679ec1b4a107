// The shared libcurl, loaded with dlopen the first time a request needs it
// (the program never links it), and the functions the internet layer calls
// through pointers resolved with dlsym. For the layer's own files only: it
// brings curl's headers, which give types and constants.
//
// Binding is guarded and happens once; the table stays valid until Unbind,
// which is called at program end when no request runs.
#pragma once

#define CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <string>

namespace lyrics::curlapi {

struct TCurl {
  // Needed: without one of these the library is not used.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_global_cleanup) global_cleanup = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_pause) easy_pause = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  // Optional: without them a cancel is seen at the next poll (at most 50 ms),
  // redirects are refused and failures are named by their kind only.
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_free) free = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
};

// The bound library's functions, binding it first when needed; nullptr when
// it cannot be loaded or lacks a needed function (a later call tries again).
const TCurl* Bind();
// The table when bound, else nullptr; never loads anything.
const TCurl* Bound();
// Releases the library. Requests still open must not be used afterwards.
void Unbind();
// The library the next bind loads (a name for the library search, or a path).
void SetLibraryName(const std::string& Name);
// How many times a bind has loaded the library since the program started.
int LoadCount();

}  // namespace lyrics::curlapi
