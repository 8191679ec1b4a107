// Internet access for the lyrics search, in the shape of the Windows Internet
// functions, over the HTTP layer of http.h (libcurl bound at run time):
//
//   InternetOpenA        a session with an agent name
//   InternetOpenUrlA     one GET request, always from the server; fails when
//                        no answer could be had (connection, time-out, a
//                        redirect elsewhere) or the answer's status is no success
//   InternetReadFile     the next bytes of the answer's body, at most as many
//                        as asked for; true with 0 bytes at its end, false
//                        when the transfer broke off
//   InternetCloseHandle  ends a request or a session
//
// Without libcurl, or with one lacking a function this layer uses, the layer
// stays unbound, the operations fail, and the search opens its query in the
// browser instead.
//
// A session made with InternetOpenSession carries a cancel token (a request
// in flight stops within milliseconds when it is cancelled), its own limits,
// and a budget for the network time of all its requests. Why the last request
// failed is told by InternetLastError. A session and its requests are used by
// one thread at a time; different sessions may run on different threads.
#pragma once

#include "lyricsclient/http.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace lyrics {

using HINTERNET = void*;

// InternetOpenUrlA: always load from the server, never from a cache.
inline constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000u;

// Loads libcurl and resolves its functions; true at once when bound already.
bool BindWinInet();
// Releases libcurl (at program end, when no search runs). Handles still open
// become invalid.
void UnbindWinInet();
bool WinInetBound();

// A session with the default limits.
HINTERNET InternetOpenA(const char* Agent, std::uint32_t AccessType, const char* ProxyName, const char* ProxyBypass,
                        std::uint32_t Flags);

// The limits SetInternetTimeouts set (10 s connect, 30 s idle, 60 s in all).
TNetLimits DefaultNetLimits();

struct TSessionOptions {
  TNetLimits Limits = DefaultNetLimits();
  TCancel* Cancel = nullptr;  // not owned; outlives the session
  // Network time all requests of the session may take together (zero: no
  // bound), and what a request says when it runs out.
  std::chrono::milliseconds Budget{0};
  std::string BudgetText;
};
HINTERNET InternetOpenSession(const char* Agent, const TSessionOptions& Options);

// Headers: extra request header lines separated by CR LF (HeadersLength
// bytes, or up to the zero byte when it is 0xFFFFFFFF). Context is not used.
HINTERNET InternetOpenUrlA(HINTERNET Session, const char* Url, const char* Headers, std::uint32_t HeadersLength,
                           std::uint32_t Flags, std::uint32_t Context);
bool InternetReadFile(HINTERNET Request, void* Buffer, std::uint32_t BytesToRead, std::uint32_t* BytesRead);
bool InternetCloseHandle(HINTERNET Handle);

// Why the last failed open or read of a session (or of a request) failed;
// Kind None when nothing failed. Still told after the handle was closed for a
// request's session as long as the session is open.
TNetError InternetLastError(HINTERNET Handle);

// ---- Settings for tests and diagnostics (any thread).

inline constexpr const char* kCurlLibraryName = "libcurl.so.4";
inline constexpr std::chrono::milliseconds kConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kStallTimeout{30000};
inline constexpr std::chrono::milliseconds kRequestTimeout{60000};

// The library the next bind loads (a name for the library search, or a path).
void SetCurlLibraryName(const std::string& Name);
// Limits of later sessions' requests; zero or less restores a default.
void SetInternetTimeouts(std::chrono::milliseconds Connect, std::chrono::milliseconds Stall,
                         std::chrono::milliseconds Total = std::chrono::milliseconds{0});
// How many times a bind has loaded the library since the program started.
int WinInetLoadCount();

}  // namespace lyrics
