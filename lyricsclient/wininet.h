// Internet access for the lyrics search, bound at run time.
//
// The shared libcurl is loaded with dlopen the first time a search needs it
// (the program never links it), and four operations in the shape of the
// Windows Internet functions sit on top of it:
//
//   InternetOpenA        a session with an agent name
//   InternetOpenUrlA     one GET request, always from the server; fails when
//                        no answer could be had (connection, time-out)
//   InternetReadFile     the next bytes of the answer's body, at most as many
//                        as asked for; true with 0 bytes at its end, false
//                        when the transfer broke off
//   InternetCloseHandle  ends a request or a session
//
// Without libcurl, or with one lacking a function this layer uses, the layer
// stays unbound, the operations fail, and the search opens its query in the
// browser instead. Everything runs on the calling thread; no call blocks
// longer than the connect time-out (10 s) or, between two pieces of an
// answer, the stall time-out (30 s).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace lyrics {

using HINTERNET = void*;

// InternetOpenUrlA: always load from the server, never from a cache.
inline constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000u;

// Loads libcurl and resolves its functions; true at once when bound already.
bool BindWinInet();
// Releases libcurl (at program end). Handles still open become invalid.
void UnbindWinInet();
bool WinInetBound();

HINTERNET InternetOpenA(const char* Agent, std::uint32_t AccessType, const char* ProxyName,
                        const char* ProxyBypass, std::uint32_t Flags);
// Headers: extra request header lines separated by CR LF (HeadersLength
// bytes, or up to the zero byte when it is 0xFFFFFFFF). Context is not used.
HINTERNET InternetOpenUrlA(HINTERNET Session, const char* Url, const char* Headers, std::uint32_t HeadersLength,
                           std::uint32_t Flags, std::uint32_t Context);
bool InternetReadFile(HINTERNET Request, void* Buffer, std::uint32_t BytesToRead, std::uint32_t* BytesRead);
bool InternetCloseHandle(HINTERNET Handle);

// ---- Settings for tests and diagnostics.

inline constexpr const char* kCurlLibraryName = "libcurl.so.4";
inline constexpr std::chrono::milliseconds kConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kStallTimeout{30000};

// The library the next bind loads (a name for the library search, or a path).
void SetCurlLibraryName(const std::string& Name);
// Time-outs of later requests; zero or less restores the default.
void SetInternetTimeouts(std::chrono::milliseconds Connect, std::chrono::milliseconds Stall);
// How many times a bind has loaded the library since the program started.
int WinInetLoadCount();

}  // namespace lyrics
