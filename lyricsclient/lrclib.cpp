// Requests to the LRCLIB service.
#include "lyricsclient/lrclib.h"

#include <algorithm>
#include <ctime>

#ifndef VERSEMARK_VERSION
// Without a build-defined version the agent reads "Versemark/0".
#define VERSEMARK_VERSION "0"
#endif
#ifndef VERSEMARK_HOMEPAGE
#define VERSEMARK_HOMEPAGE ""
#endif

namespace lyrics::lrclib {

namespace {

// Passed as MaxBytes, so a longer body fails in the layer with TooLarge, which Unsuccessful
// reports as Network.
constexpr std::size_t kMaxAnswer = 4 * 1024 * 1024;

// The settings shared by every request; the callers add a method, a body or more headers
// afterwards. OtherHosts lets redirects reach other http or https hosts.
THttpRequest Request(const TClient& C, std::string Url) {
  THttpRequest R;
  R.Url = std::move(Url);
  R.Agent = UserAgent();
  R.Headers = {"Lrclib-Client: Versemark v" VERSEMARK_VERSION " (" VERSEMARK_HOMEPAGE ")", "Accept: application/json"};
  R.Limits = C.Limits;
  R.Cancel = C.Cancel;
  R.MaxBytes = kMaxAnswer;
  R.OtherHosts = true;
  return R;
}

TOutcome Failed(TFailure Kind, std::string Text, long Status = 0) {
  TOutcome O;
  O.Failure = Kind;
  O.Text = std::move(Text);
  O.Status = Status;
  return O;
}

// The outcome of an answer that is no success: a failure of the layer, or a
// status the request does not take. NotFound names What; Refused starts the
// text of a refusal.
TOutcome Unsuccessful(const THttpAnswer& A, const TServer& Server, const std::string& What,
                      const std::string& Refused = "LRCLIB refused the request") {
  // Cancelled is checked before the other layer failures, so it keeps its own kind instead of
  // becoming Network.
  if (A.Failure == TNetFailure::Cancelled) return Failed(TFailure::Cancelled, "Cancelled");
  if (A.Failure != TNetFailure::None) {
    // "Cannot connect to X: why" says, for this service, that it cannot be reached.
    std::string Text = A.Error;
    // Seventeen characters is "Cannot connect to" without its trailing space, so "Cannot connect
    // to lrclib.net: refused" becomes "Cannot reach lrclib.net: refused".
    if (A.Failure == TNetFailure::Connect && Text.rfind("Cannot connect to ", 0) == 0)
      Text.replace(0, 17, "Cannot reach");
    return Failed(TFailure::Network, Text);
  }
  const std::string Host = Server.Host();
  // An error body may carry the server's JSON message; its Message is preferred and its Name is
  // used only when Message is empty.
  const TServerMessage M = ParseServerMessage(A.Body);
  const std::string Said = M.Message.empty() ? M.Name : M.Message;
  // The order picks the kind: 404 first, then 429 and 503, then any other 4xx; everything else,
  // such as a 5xx or an unfollowed 3xx, ends as Server.
  if (A.Status == 404) return Failed(TFailure::NotFound, "No lyrics on LRCLIB for " + What, A.Status);
  if (A.Status == 429 || A.Status == 503) {
    TOutcome O = Failed(TFailure::Busy, Host + " is busy (" + StatusText(A.Status) + ")", A.Status);
    O.RetryAfter = RetryAfterOf(A.Header("Retry-After"));
    // The wait is added to the text only when the server gave one, e.g. ": try again in 5 s".
    if (O.RetryAfter.count() > 0) O.Text += ": try again in " + std::to_string(O.RetryAfter.count()) + " s";
    return O;
  }
  if (A.Status >= 400 && A.Status < 500)
    return Failed(TFailure::Rejected,
                  Said.empty() ? Refused + " (" + StatusText(A.Status) + ")" : Refused + ": " + Said, A.Status);
  return Failed(TFailure::Server, Host + " answered " + StatusText(A.Status) + (Said.empty() ? "" : ": " + Said),
                A.Status);
}

TOutcome BadAnswer(const TServer& Server, const std::string& Why, long Status) {
  return Failed(TFailure::BadAnswer, Server.Host() + " sent an answer that is not the expected JSON (" + Why + ")",
                Status);
}

// A GET whose 200 answer is a record.
TOutcome GetRecord(const TClient& C, const std::string& Url, const std::string& What, TRecord& Record) {
  // Only 200 counts as success here, whereas RequestChallenge and Publish take any 2xx.
  const THttpAnswer A = HttpFetch(Request(C, Url));
  if (A.Failure != TNetFailure::None || A.Status != 200) return Unsuccessful(A, C.Server, What);
  std::string Why;
  if (!ParseRecord(A.Body, Record, Why)) return BadAnswer(C.Server, Why, A.Status);
  TOutcome O;
  O.Status = A.Status;
  return O;
}

}  // namespace

std::string UserAgent() { return "Versemark/" VERSEMARK_VERSION; }

// "Blue Sky" by Red River (First Light); an empty artist or album is left out together with its
// words.
std::string TrackText(const std::string& Title, const std::string& Artist, const std::string& Album) {
  std::string T = "\"" + Title + "\"";
  if (!Artist.empty()) T += " by " + Artist;
  if (!Album.empty()) T += " (" + Album + ")";
  return T;
}

TOutcome Search(const TClient& C, const TSearchQuery& Query, std::vector<TRecord>& Records) {
  // Cleared first, so a failure before parsing leaves the list empty rather than holding stale
  // records.
  Records.clear();
  const THttpAnswer A = HttpFetch(Request(C, SearchUrl(C.Server, Query)));
  if (A.Failure != TNetFailure::None || A.Status != 200)
    return Unsuccessful(A, C.Server, TrackText(Query.Title, Query.Artist, Query.Album));
  std::string Why;
  if (!ParseRecordList(A.Body, Records, Why)) return BadAnswer(C.Server, Why, A.Status);
  TOutcome O;
  O.Status = A.Status;
  return O;
}

TOutcome Get(const TClient& C, const TTrackQuery& Query, TRecord& Record) {
  return GetRecord(C, GetUrl(C.Server, Query), TrackText(Query.Title, Query.Artist, Query.Album), Record);
}

TOutcome GetById(const TClient& C, std::int64_t Id, TRecord& Record) {
  return GetRecord(C, GetByIdUrl(C.Server, Id), "id " + std::to_string(Id), Record);
}

TOutcome RequestChallenge(const TClient& C, TChallenge& Challenge) {
  THttpRequest R = Request(C, ChallengeUrl(C.Server));
  // A POST with an empty body; the layer sends a body for POST even when it is empty.
  R.Method = "POST";
  const THttpAnswer A = HttpFetch(R);
  if (A.Failure != TNetFailure::None || A.Status < 200 || A.Status >= 300)
    return Unsuccessful(A, C.Server, "the challenge");
  std::string Why;
  if (!ParseChallenge(A.Body, Challenge, Why)) return BadAnswer(C.Server, Why, A.Status);
  TOutcome O;
  O.Status = A.Status;
  return O;
}

TOutcome Publish(const TClient& C, const TPublish& Record, const std::string& Token) {
  THttpRequest R = Request(C, PublishUrl(C.Server));
  R.Method = "POST";
  R.Body = PublishBody(Record);
  R.Headers.push_back("Content-Type: application/json");
  // The token comes from the caller as it stands; this function does not check it.
  R.Headers.push_back("X-Publish-Token: " + Token);
  const THttpAnswer A = HttpFetch(R);
  if (A.Failure != TNetFailure::None || A.Status < 200 || A.Status >= 300) {
    return Unsuccessful(A, C.Server, TrackText(Record.Title, Record.Artist, Record.Album), "LRCLIB refused the lyrics");
  }
  TOutcome O;
  O.Status = A.Status;
  return O;
}

// Only spaces are trimmed. An all-digit value is read as seconds: "120" gives 120 and "7200" gives
// 3600. More than six digits gives the hour without calling stoll, so a huge number cannot
// overflow.
std::chrono::seconds RetryAfterOf(std::string_view Value, std::chrono::system_clock::time_point Now) {
  while (!Value.empty() && Value.front() == ' ') Value.remove_prefix(1);
  while (!Value.empty() && Value.back() == ' ') Value.remove_suffix(1);
  constexpr long long kMax = 3600;
  if (!Value.empty() && Value.find_first_not_of("0123456789") == std::string_view::npos)
    return std::chrono::seconds(Value.size() > 6 ? kMax : std::min<long long>(std::stoll(std::string(Value)), kMax));
  // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
  std::tm T{};
  const std::string S(Value);
  // The date must fill the whole string (End at its terminator). timegm reads the fields as UTC,
  // and the result is clamped, so a date in the past gives 0 and a date too far ahead gives 3600.
  const char* End = ::strptime(S.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &T);
  if (!End || *End) return std::chrono::seconds(0);
  const std::time_t When = ::timegm(&T);
  const long long Left = static_cast<long long>(When - std::chrono::system_clock::to_time_t(Now));
  return std::chrono::seconds(std::clamp<long long>(Left, 0, kMax));
}

}  // namespace lyrics::lrclib
