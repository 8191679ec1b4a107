// Requests to the LRCLIB service over the internet layer (http.h): search,
// get by names and length, get by id, the publish challenge and the publish.
// No Qt; any thread. Every request sends "User-Agent: Versemark/<version>"
// and "Lrclib-Client", reads at most 4 MiB, and is bounded as the layer
// bounds it (10 s to connect, 30 s without data); redirects may lead to
// other http and https hosts (never from https to http), at most 5.
//
// A failure comes back as a kind and one line that says what happened and
// where:
//   Network     "Cannot reach lrclib.net: connection refused", "lrclib.net sent nothing for 30 s", ...
//   NotFound    "No lyrics on LRCLIB for "Blue Sky" by Red River"
//   Rejected    "LRCLIB refused the request: <the server's message>" (400)
//   Busy        "lrclib.net is busy (429 Too Many Requests): try again in 5 s"
//   Server      "lrclib.net answered 500 Internal Server Error: <message>"
//   BadAnswer   "lrclib.net sent an answer that is not the expected JSON (no JSON)"
//
//   lrclib::TClient C{Server, &Worker.Token()};
//   std::vector<lrclib::TRecord> Records;
//   if (const lrclib::TOutcome O = lrclib::Search(C, {Title, Artist, Album}, Records); !O) Show(O.Text);
#pragma once

#include "lyricsclient/http.h"
#include "lyricsclient/lrclibparse.h"

#include <chrono>
#include <string>
#include <vector>

namespace lyrics::lrclib {

// "Versemark/1.12".
std::string UserAgent();

struct TClient {
  TServer Server;
  TCancel* Cancel = nullptr;
  TNetLimits Limits;  // the layer's defaults
};

enum class TFailure {
  None,
  Cancelled,
  Network,    // no answer (connection, time-out, broken answer, too large, redirect)
  NotFound,   // 404
  Rejected,   // 400 and other 4xx: the request was refused
  Busy,       // 429 or 503: RetryAfter says when to come back
  Server,     // 5xx and anything else unexpected
  BadAnswer,  // an answer of another shape than the request's
};

struct TOutcome {
  TFailure Failure = TFailure::None;
  std::string Text;                    // one line; empty when the request succeeded
  long Status = 0;                     // the answer's status; 0 without an answer
  std::chrono::seconds RetryAfter{0};  // Busy: the server's Retry-After (0 when it gave none)
  explicit operator bool() const { return Failure == TFailure::None; }
};

// "Blue Sky" by Red River (First Light): how texts name a track.
std::string TrackText(const std::string& Title, const std::string& Artist, const std::string& Album = {});

// /api/search: the first kMaxSearchRecords records (an empty list is no failure).
TOutcome Search(const TClient& Client, const TSearchQuery& Query, std::vector<TRecord>& Records);
// /api/get: the record the service matches to the track (404: NotFound).
TOutcome Get(const TClient& Client, const TTrackQuery& Query, TRecord& Record);
TOutcome GetById(const TClient& Client, std::int64_t Id, TRecord& Record);
TOutcome RequestChallenge(const TClient& Client, TChallenge& Challenge);
// /api/publish with the token "prefix:nonce"; success is a 2xx answer.
TOutcome Publish(const TClient& Client, const TPublish& Record, const std::string& Token);

// Seconds of a Retry-After value (seconds, or an HTTP date measured against
// Now); 0 when it is neither. At most one hour.
std::chrono::seconds RetryAfterOf(std::string_view Value,
                                  std::chrono::system_clock::time_point Now = std::chrono::system_clock::now());

}  // namespace lyrics::lrclib
