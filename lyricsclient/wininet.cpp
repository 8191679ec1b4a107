// Internet access over a run-time bound libcurl.
//
// Each request runs one easy handle in its own multi handle. The transfer
// advances only inside InternetOpenUrlA and InternetReadFile: the write
// callback fills a queue, pausing the transfer while the queue is full, and
// reads take from the queue. curl's headers give the types and constants
// only; every function is called through a pointer resolved with dlsym.
#include "lyricsclient/wininet.h"

#define CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

namespace lyrics {

namespace {

using TClock = std::chrono::steady_clock;

// The libcurl functions this layer uses, in the order they are resolved.
struct TCurl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_global_cleanup) global_cleanup = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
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
};

void* CurlLib = nullptr;
TCurl Curl;
int LoadCount = 0;
std::string LibraryName = kCurlLibraryName;
std::chrono::milliseconds ConnectTimeout = kConnectTimeout;
std::chrono::milliseconds StallTimeout = kStallTimeout;

// The queue holds at most this much before the transfer pauses.
constexpr std::size_t kQueueLimit = 64 * 1024;

struct THandle {
  bool IsRequest;
  explicit THandle(bool Request) : IsRequest(Request) {}
  virtual ~THandle() = default;
};

struct TSession : THandle {
  std::string Agent;
  TSession() : THandle(false) {}
};

struct TRequest : THandle {
  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
  curl_slist* Headers = nullptr;
  std::string Queue;      // received, not yet read: Queue[Head..]
  std::size_t Head = 0;
  bool Paused = false;
  bool Answered = false;  // a response header arrived
  // When the connection stood (the stall time starts then); unknown to
  // libraries without the pre-request callback.
  std::optional<TClock::time_point> Connected;
  bool Done = false;
  CURLcode Result = CURLE_OK;
  TRequest() : THandle(true) {}
  std::size_t Available() const { return Queue.size() - Head; }
};

// Open handles; anything else given to the operations is refused.
std::set<THandle*> Handles;

template <class T>
T* Lookup(HINTERNET Handle) {
  auto* H = static_cast<THandle*>(Handle);
  if (!Handles.count(H)) return nullptr;
  return dynamic_cast<T*>(H);
}

size_t OnWrite(char* Data, size_t Size, size_t Count, void* User) {
  auto* R = static_cast<TRequest*>(User);
  const std::size_t Len = Size * Count;
  if (R->Available() >= kQueueLimit) {
    R->Paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (R->Head > 0 && R->Head == R->Queue.size()) {
    R->Queue.clear();
    R->Head = 0;
  }
  R->Answered = true;
  R->Queue.append(Data, Len);
  return Len;
}

int OnConnected(void* User, char*, char*, int, int) {
  static_cast<TRequest*>(User)->Connected = TClock::now();
  return CURL_PREREQFUNC_OK;
}

size_t OnHeader(char*, size_t Size, size_t Count, void* User) {
  static_cast<TRequest*>(User)->Answered = true;
  return Size * Count;
}

void FreeRequest(TRequest* R) {
  if (CurlLib) {
    if (R->Multi && R->Easy) Curl.multi_remove_handle(R->Multi, R->Easy);
    if (R->Easy) Curl.easy_cleanup(R->Easy);
    if (R->Multi) Curl.multi_cleanup(R->Multi);
    if (R->Headers) Curl.slist_free_all(R->Headers);
  }
  delete R;
}

// Runs the transfer until Ready() holds or it ended; gives up when nothing
// arrived before Deadline() (asked again on every turn).
template <class TReady, class TDeadline>
void Pump(TRequest& R, TReady Ready, TDeadline Deadline) {
  if (R.Paused) {
    R.Paused = false;
    Curl.easy_pause(R.Easy, CURLPAUSE_CONT);  // may deliver held data at once
  }
  for (;;) {
    int Running = 0;
    if (Curl.multi_perform(R.Multi, &Running) != CURLM_OK) {
      R.Done = true;
      R.Result = CURLE_FAILED_INIT;
    }
    int Left = 0;
    while (CURLMsg* Msg = Curl.multi_info_read(R.Multi, &Left))
      if (Msg->msg == CURLMSG_DONE) {
        R.Done = true;
        R.Result = Msg->data.result;
      }
    if (R.Done || Ready()) return;
    const auto Now = TClock::now();
    const TClock::time_point Until = Deadline();
    if (Now >= Until) {
      R.Done = true;
      R.Result = CURLE_OPERATION_TIMEDOUT;
      return;
    }
    const auto Wait = std::chrono::duration_cast<std::chrono::milliseconds>(Until - Now).count();
    Curl.multi_poll(R.Multi, nullptr, 0, static_cast<int>(std::clamp<long long>(Wait, 1, 200)), nullptr);
  }
}

bool SetOptions(TRequest& R, const TSession& S, const char* Url, std::string_view Extra, std::uint32_t Flags) {
  auto Ok = [](CURLcode C) { return C == CURLE_OK; };
  CURL* E = R.Easy;
  if (!Ok(Curl.easy_setopt(E, CURLOPT_URL, Url)) || !Ok(Curl.easy_setopt(E, CURLOPT_USERAGENT, S.Agent.c_str())) ||
      !Ok(Curl.easy_setopt(E, CURLOPT_NOSIGNAL, 1L)) ||
      !Ok(Curl.easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout.count()))) ||
      !Ok(Curl.easy_setopt(E, CURLOPT_WRITEFUNCTION, &OnWrite)) || !Ok(Curl.easy_setopt(E, CURLOPT_WRITEDATA, &R)) ||
      !Ok(Curl.easy_setopt(E, CURLOPT_HEADERFUNCTION, &OnHeader)) ||
      !Ok(Curl.easy_setopt(E, CURLOPT_HEADERDATA, &R)) || !Ok(Curl.easy_setopt(E, CURLOPT_FOLLOWLOCATION, 1L)) ||
      !Ok(Curl.easy_setopt(E, CURLOPT_MAXREDIRS, 5L)))
    return false;
  if (Ok(Curl.easy_setopt(E, CURLOPT_PREREQFUNCTION, &OnConnected))) Curl.easy_setopt(E, CURLOPT_PREREQDATA, &R);
  // Plain web addresses only, also behind a redirect. Older libraries know
  // only the bit masks.
  if (!Ok(Curl.easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https")) ||
      !Ok(Curl.easy_setopt(E, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"))) {
    constexpr long kWeb = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    if (!Ok(Curl.easy_setopt(E, CURLOPT_PROTOCOLS, kWeb)) ||
        !Ok(Curl.easy_setopt(E, CURLOPT_REDIR_PROTOCOLS, kWeb)))
      return false;
  }
  // Extra header lines, then the cache bypass for a reload.
  auto Add = [&R](const std::string& Line) {
    curl_slist* List = Curl.slist_append(R.Headers, Line.c_str());
    if (List) R.Headers = List;
    return List != nullptr;
  };
  while (!Extra.empty()) {
    const std::size_t End = Extra.find_first_of("\r\n");
    const std::string Line(Extra.substr(0, End));
    Extra.remove_prefix(End == std::string_view::npos ? Extra.size() : End + 1);
    if (!Line.empty() && !Add(Line)) return false;
  }
  if ((Flags & INTERNET_FLAG_RELOAD) && (!Add("Cache-Control: no-cache") || !Add("Pragma: no-cache"))) return false;
  return !R.Headers || Ok(Curl.easy_setopt(E, CURLOPT_HTTPHEADER, R.Headers));
}

}  // namespace

bool BindWinInet() {
  if (CurlLib) return true;
  void* Lib = dlopen(LibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Lib) return false;
  ++LoadCount;
  TCurl F;
  bool All = true;
  auto Resolve = [&](auto& Fn, const char* Name) {
    Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(dlsym(Lib, Name));
    All = All && Fn;
  };
  Resolve(F.global_init, "curl_global_init");
  Resolve(F.global_cleanup, "curl_global_cleanup");
  Resolve(F.easy_init, "curl_easy_init");
  Resolve(F.easy_setopt, "curl_easy_setopt");
  Resolve(F.easy_pause, "curl_easy_pause");
  Resolve(F.easy_cleanup, "curl_easy_cleanup");
  Resolve(F.multi_init, "curl_multi_init");
  Resolve(F.multi_add_handle, "curl_multi_add_handle");
  Resolve(F.multi_remove_handle, "curl_multi_remove_handle");
  Resolve(F.multi_perform, "curl_multi_perform");
  Resolve(F.multi_poll, "curl_multi_poll");
  Resolve(F.multi_info_read, "curl_multi_info_read");
  Resolve(F.multi_cleanup, "curl_multi_cleanup");
  Resolve(F.slist_append, "curl_slist_append");
  Resolve(F.slist_free_all, "curl_slist_free_all");
  if (!All || F.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    dlclose(Lib);
    return false;
  }
  Curl = F;
  CurlLib = Lib;
  return true;
}

void UnbindWinInet() {
  if (!CurlLib) return;
  for (THandle* H : Handles) {
    if (H->IsRequest)
      FreeRequest(static_cast<TRequest*>(H));
    else
      delete H;
  }
  Handles.clear();
  Curl.global_cleanup();
  dlclose(CurlLib);
  CurlLib = nullptr;
  Curl = TCurl{};
}

bool WinInetBound() { return CurlLib != nullptr; }

HINTERNET InternetOpenA(const char* Agent, std::uint32_t, const char*, const char*, std::uint32_t) {
  if (!CurlLib) return nullptr;
  auto* S = new TSession;
  S->Agent = Agent ? Agent : "";
  Handles.insert(S);
  return S;
}

HINTERNET InternetOpenUrlA(HINTERNET Session, const char* Url, const char* Headers, std::uint32_t HeadersLength,
                           std::uint32_t Flags, std::uint32_t) {
  TSession* S = CurlLib ? Lookup<TSession>(Session) : nullptr;
  if (!S || !Url) return nullptr;
  std::string_view Extra;
  if (Headers) Extra = HeadersLength == 0xFFFFFFFFu ? std::string_view(Headers) : std::string_view(Headers, HeadersLength);
  auto* R = new TRequest;
  R->Multi = Curl.multi_init();
  R->Easy = Curl.easy_init();
  if (!R->Multi || !R->Easy || !SetOptions(*R, *S, Url, Extra, Flags) ||
      Curl.multi_add_handle(R->Multi, R->Easy) != CURLM_OK) {
    FreeRequest(R);
    return nullptr;
  }
  // The request is open once the server answers: within the stall time-out
  // of the connection, which takes at most the connect time-out.
  const TClock::time_point Start = TClock::now();
  Pump(*R, [R] { return R->Answered; },
       [R, Start] { return (R->Connected ? *R->Connected : Start + ConnectTimeout) + StallTimeout; });
  if (!R->Answered) {
    FreeRequest(R);
    return nullptr;
  }
  Handles.insert(R);
  return R;
}

bool InternetReadFile(HINTERNET Request, void* Buffer, std::uint32_t BytesToRead, std::uint32_t* BytesRead) {
  if (BytesRead) *BytesRead = 0;
  TRequest* R = CurlLib ? Lookup<TRequest>(Request) : nullptr;
  if (!R || !Buffer || !BytesRead) return false;
  if (BytesToRead == 0) return true;
  if (R->Available() == 0 && !R->Done) {
    const TClock::time_point Until = TClock::now() + StallTimeout;
    Pump(*R, [R] { return R->Available() > 0; }, [Until] { return Until; });
  }
  if (R->Available() > 0) {
    const std::size_t N = std::min<std::size_t>(BytesToRead, R->Available());
    std::memcpy(Buffer, R->Queue.data() + R->Head, N);
    R->Head += N;
    *BytesRead = static_cast<std::uint32_t>(N);
    return true;
  }
  return R->Result == CURLE_OK;
}

bool InternetCloseHandle(HINTERNET Handle) {
  auto* H = static_cast<THandle*>(Handle);
  if (!Handles.erase(H)) return false;
  if (H->IsRequest)
    FreeRequest(static_cast<TRequest*>(H));
  else
    delete H;
  return true;
}

void SetCurlLibraryName(const std::string& Name) { LibraryName = Name; }

void SetInternetTimeouts(std::chrono::milliseconds Connect, std::chrono::milliseconds Stall) {
  ConnectTimeout = Connect.count() > 0 ? Connect : kConnectTimeout;
  StallTimeout = Stall.count() > 0 ? Stall : kStallTimeout;
}

int WinInetLoadCount() { return LoadCount; }

}  // namespace lyrics
