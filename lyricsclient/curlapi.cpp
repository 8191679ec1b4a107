// Run-time binding of libcurl.
#include "lyricsclient/curlapi.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <type_traits>

namespace lyrics::curlapi {

namespace {

std::mutex BindMutex;             // guards everything below but Table
// Set to &Functions with release only after every field is filled, so an acquire load that sees it
// also sees the whole table.
std::atomic<const TCurl*> Table;  // read without the lock by every request
void* Lib = nullptr;
TCurl Functions;
std::string LibraryName = "libcurl.so.4";
int Loads = 0;

// Looks up Name in L; when All is given it turns false once any needed symbol is missing and stays
// false.
template <class T>
void Resolve(void* L, T& Fn, const char* Name, bool* All = nullptr) {
  Fn = reinterpret_cast<T>(dlsym(L, Name));
  if (All) *All = *All && Fn;
}

}  // namespace

const TCurl* Bind() {
  // Once bound, every call returns here without taking the lock.
  if (const TCurl* T = Table.load(std::memory_order_acquire)) return T;
  std::lock_guard Lock(BindMutex);
  // Another thread bound the library while this one waited for the lock.
  if (Lib) return &Functions;
  void* L = dlopen(LibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
  // A failed load changes no state, so a later call tries again.
  if (!L) return nullptr;
  // Counted even when the library is then closed for a missing function or a failed global init.
  ++Loads;
  TCurl F;
  bool All = true;
  Resolve(L, F.global_init, "curl_global_init", &All);
  Resolve(L, F.global_cleanup, "curl_global_cleanup", &All);
  Resolve(L, F.easy_init, "curl_easy_init", &All);
  Resolve(L, F.easy_setopt, "curl_easy_setopt", &All);
  Resolve(L, F.easy_getinfo, "curl_easy_getinfo", &All);
  Resolve(L, F.easy_pause, "curl_easy_pause", &All);
  Resolve(L, F.easy_cleanup, "curl_easy_cleanup", &All);
  Resolve(L, F.multi_init, "curl_multi_init", &All);
  Resolve(L, F.multi_add_handle, "curl_multi_add_handle", &All);
  Resolve(L, F.multi_remove_handle, "curl_multi_remove_handle", &All);
  Resolve(L, F.multi_perform, "curl_multi_perform", &All);
  Resolve(L, F.multi_poll, "curl_multi_poll", &All);
  Resolve(L, F.multi_info_read, "curl_multi_info_read", &All);
  Resolve(L, F.multi_cleanup, "curl_multi_cleanup", &All);
  Resolve(L, F.slist_append, "curl_slist_append", &All);
  Resolve(L, F.slist_free_all, "curl_slist_free_all", &All);
  Resolve(L, F.multi_wakeup, "curl_multi_wakeup");
  Resolve(L, F.url, "curl_url");
  Resolve(L, F.url_set, "curl_url_set");
  Resolve(L, F.url_get, "curl_url_get");
  Resolve(L, F.url_cleanup, "curl_url_cleanup");
  Resolve(L, F.free, "curl_free");
  Resolve(L, F.easy_strerror, "curl_easy_strerror");
  // The URL functions count as one set: url stays set only when all five were found.
  if (!(F.url && F.url_set && F.url_get && F.url_cleanup && F.free)) F.url = nullptr;
  // The || stops before global_init when a needed function is missing, so no null pointer is
  // called; on failure nothing is kept.
  if (!All || F.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    dlclose(L);
    return nullptr;
  }
  Functions = F;
  Lib = L;
  Table.store(&Functions, std::memory_order_release);
  return &Functions;
}

const TCurl* Bound() { return Table.load(std::memory_order_acquire); }

void Unbind() {
  std::lock_guard Lock(BindMutex);
  if (!Lib) return;
  // Cleared first so Bound and the fast path of Bind stop handing out the table before the library
  // is closed.
  Table.store(nullptr, std::memory_order_release);
  Functions.global_cleanup();
  dlclose(Lib);
  Lib = nullptr;
  // Reset so that a later Bind starts from null pointers and loads the library again.
  Functions = TCurl{};
}

// Changes only what the next load opens; a library already bound stays in use.
void SetLibraryName(const std::string& Name) {
  std::lock_guard Lock(BindMutex);
  LibraryName = Name;
}

int LoadCount() {
  std::lock_guard Lock(BindMutex);
  return Loads;
}

}  // namespace lyrics::curlapi
