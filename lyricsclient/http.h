// HTTP requests over the run-time bound libcurl, for any thread and without
// Qt (the editor's searches, the command-line tool).
//
// Every request is bounded: 10 s to connect, 30 s without data once
// connected, 60 s in all (TNetLimits), plus an optional outer deadline (a
// search's whole budget). A redirect is followed only to the same scheme,
// host and port, at most 5 times; anything else fails. A TCancel shared with
// another thread stops a request within a few milliseconds. A failure comes
// back as a kind and one line for the user that says what failed and where.
//
//   lyrics::THttpRequest R;
//   R.Url = "https://lrclib.net/api/get?track_name=...";
//   R.Agent = "Versemark/1.12";
//   R.Cancel = &Token;                      // optional
//   const lyrics::THttpAnswer A = lyrics::HttpFetch(R);
//   if (A.Failure != lyrics::TNetFailure::None) Show(A.Error);   // no answer
//   else if (A.Status == 404) ...            // an answer: A.Body, A.Header("Retry-After")
//
// THttpStream is the same request read piece by piece, for callers that show
// progress or cut a body at their own limit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lyrics {

using TNetClock = std::chrono::steady_clock;

struct TNetLimits {
  std::chrono::milliseconds Connect{10000};  // until the connection stands
  std::chrono::milliseconds Idle{30000};     // without a byte, once connected
  std::chrono::milliseconds Total{60000};    // the whole request, redirects included
  int MaxRedirects = 5;
};

// Stops requests from another thread. One token may serve several requests
// (all of them stop); a cancelled token stays cancelled.
class TCancel {
 public:
  void Cancel();
  bool Cancelled() const { return FCancelled.load(std::memory_order_acquire); }

 private:
  friend class THttpStream;
  void Attach(void* Multi);
  void Detach(void* Multi);
  std::atomic<bool> FCancelled{false};
  std::mutex FMutex;
  std::vector<void*> FWaiting;  // transfers to wake on Cancel
};

enum class TNetFailure {
  None,
  NoLibrary,  // libcurl could not be loaded
  BadUrl,     // not an http or https address
  Cancelled,
  Connect,   // no connection (refused, not found, connect time-out, TLS)
  Idle,      // nothing arrived for the idle time
  Timeout,   // the request's total time ran out
  Deadline,  // the caller's outer deadline passed
  Redirect,  // a redirect elsewhere, or too many
  Broken,    // the connection broke, or the answer is no HTTP
  TooLarge,  // the body is longer than allowed
  Http,      // the answer's status is an error (only where a caller says so)
};

struct TNetError {
  TNetFailure Kind = TNetFailure::None;
  std::string Text;  // one line, e.g. "Cannot connect to lyrics.example.net: connection timed out"
  explicit operator bool() const { return Kind != TNetFailure::None; }
};

// "lyrics.example.net" of "http://user@lyrics.example.net/x", with ":port"
// when the address names one: how the texts name a server.
std::string HostOfUrl(std::string_view Url);
// "404 Not Found" for the common status codes, else the number alone.
std::string StatusText(long Status);
// "60 s", "0.3 s", "5 min".
std::string DurationText(std::chrono::milliseconds Time);
// "4 MiB", "512 KiB", "100 bytes".
std::string SizeText(std::size_t Bytes);

// The head of an answer, read line by line as it arrives (interim 1xx
// answers come first and are dropped). At most kMaxHeaders headers of at
// most kMaxHeaderLine characters are kept; names and values are trimmed.
struct THttpHead {
  static constexpr std::size_t kMaxHeaders = 100;
  static constexpr std::size_t kMaxHeaderLine = 8 * 1024;

  long Status = 0;        // of the latest status line ("HTTP/1.1 404 Not Found"), 0 to 999
  bool Complete = false;  // the final answer's head has ended
  std::vector<std::pair<std::string, std::string>> Headers;

  // One line with its line end: a status line starts a new answer, an empty
  // line ends the head, "Name: value" adds a header.
  void Line(std::string_view Text);
  // Header Name's value (case-insensitive); empty when absent.
  std::string Find(std::string_view Name) const;
};

class THttpStream {
 public:
  struct TOptions {
    std::string Method = "GET";  // GET, POST, ...
    std::string Url;
    std::string Agent;                 // User-Agent
    std::vector<std::string> Headers;  // "Name: value" lines
    std::string Body;                  // sent when not empty (or when Method is POST)
    TNetLimits Limits;
    TCancel* Cancel = nullptr;
    TNetClock::time_point Deadline = TNetClock::time_point::max();  // outer deadline
    std::string DeadlineText;                                       // the failure text when it passes
    // A redirect may lead to another http or https host (never from https to
    // http); without this only to the same scheme, host and port.
    bool OtherHosts = false;
  };

  THttpStream();
  ~THttpStream();
  THttpStream(const THttpStream&) = delete;
  THttpStream& operator=(const THttpStream&) = delete;

  // Sends the request and waits for the final answer's status and headers
  // (redirects followed as allowed). True when an answer came, whatever its
  // status; false with Error() set otherwise.
  bool Open(const TOptions& Options);
  long Status() const;
  // The final answer's header Name (case-insensitive); empty when absent.
  std::string Header(std::string_view Name) const;
  const std::vector<std::pair<std::string, std::string>>& Headers() const;  // in order
  const std::string& Url() const;                                           // the address that answered
  // Up to Size bytes of the body into Buffer: Got = 0 at its end. False when
  // the transfer failed (Error() says why); what was read before stays valid.
  bool Read(void* Buffer, std::size_t Size, std::size_t& Got);
  const TNetError& Error() const;
  // Ends the transfer (also when the body was not read to its end).
  void Close();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

struct THttpRequest : THttpStream::TOptions {
  std::size_t MaxBytes = 4 * 1024 * 1024;  // a longer body fails with TooLarge
  // Told the body's size so far after every piece (on the calling thread).
  std::function<void(std::size_t Received)> Progress;
};

struct THttpAnswer {
  TNetFailure Failure = TNetFailure::None;  // None: an answer came
  std::string Error;                        // the failure's text
  long Status = 0;
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;  // of the final answer, in order
  std::string Header(std::string_view Name) const;           // case-insensitive; empty when absent
  bool Ok() const { return Failure == TNetFailure::None && Status >= 200 && Status < 300; }
};

// One whole request on the calling thread.
THttpAnswer HttpFetch(const THttpRequest& Request);

}  // namespace lyrics
