// HTTP requests over the run-time bound libcurl.
//
// Each request runs one easy handle in its own multi handle, and the transfer
// advances only inside Open and Read: the write callback fills a queue,
// pausing the transfer while the queue is full, and reads take from it.
// Redirects are not left to curl: a 3xx answer ends its transfer, and the
// next address is asked only when it keeps scheme, host and port.
#include "lyricsclient/http.h"

#include "lyricsclient/curlapi.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace lyrics {

using curlapi::TCurl;

// ---- Cancel.

void TCancel::Cancel() {
  // The flag is set before the lock, so a Pump loop sees it at its next pass, and each attached
  // multi handle is woken so a running multi_poll returns at once instead of waiting out its
  // slice.
  FCancelled.store(true, std::memory_order_release);
  std::lock_guard Lock(FMutex);
  if (const TCurl* Curl = curlapi::Bound(); Curl && Curl->multi_wakeup)
    for (void* M : FWaiting) Curl->multi_wakeup(static_cast<CURLM*>(M));
}

void TCancel::Attach(void* Multi) {
  std::lock_guard Lock(FMutex);
  FWaiting.push_back(Multi);
}

void TCancel::Detach(void* Multi) {
  std::lock_guard Lock(FMutex);
  FWaiting.erase(std::remove(FWaiting.begin(), FWaiting.end(), Multi), FWaiting.end());
}

// ---- The stream.

namespace {

// The queue holds at most this much before the transfer pauses.
constexpr std::size_t kQueueLimit = 64 * 1024;
// Lowers only ASCII letters; every other byte is left as it is.
std::string Lower(std::string_view S) {
  std::string L(S);
  for (char& C : L)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return L;
}

bool IsWebScheme(std::string_view Url) {
  const std::string L = Lower(Url.substr(0, 8));
  return L.rfind("http://", 0) == 0 || L.rfind("https://", 0) == 0;
}

// Turns the OS error curl saw while connecting into a short reason; 0 or any code not listed gives
// "connection failed".
const char* ConnectErrno(long Errno) {
  switch (Errno) {
    case ECONNREFUSED:
      return "connection refused";
    case ENETUNREACH:
      return "network unreachable";
    case EHOSTUNREACH:
      return "host unreachable";
    case ETIMEDOUT:
      return "connection timed out";
    case ECONNRESET:
      return "connection reset";
    default:
      return "connection failed";
  }
}

// Scheme, host and port of an absolute address, as curl reads it.
struct TOrigin {
  std::string Scheme, Host, Port;
  bool operator==(const TOrigin&) const = default;
};

std::optional<TOrigin> OriginOf(const TCurl& Curl, const std::string& Url) {
  if (!Curl.url) return std::nullopt;
  CURLU* U = Curl.url();
  if (!U) return std::nullopt;
  std::optional<TOrigin> O;
  if (Curl.url_set(U, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK) {
    auto Part = [&](CURLUPart What, unsigned Flags, std::string& Into) {
      char* P = nullptr;
      if (Curl.url_get(U, What, &P, Flags) != CURLUE_OK || !P) return false;
      Into = Lower(P);
      Curl.free(P);
      return true;
    };
    TOrigin R;
    if (Part(CURLUPART_SCHEME, 0, R.Scheme) && Part(CURLUPART_HOST, 0, R.Host) &&
        Part(CURLUPART_PORT, CURLU_DEFAULT_PORT, R.Port))
      O = R;
  }
  Curl.url_cleanup(U);
  return O;
}

}  // namespace

// State of one request across all its redirect steps: Start, Redirects and Error last for the
// whole request, while Begin resets the per-answer fields for each address.
struct THttpStream::TImpl {
  const TCurl* Curl = nullptr;
  TOptions Opt;
  std::string Url;  // the address of the current step
  int Redirects = 0;
  TNetClock::time_point Start;

  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
  curl_slist* HeaderList = nullptr;
  bool Attached = false;

  // The current answer.
  THttpHead Head;
  // Reads advance Taken rather than erasing, so Available() is the unread count.
  std::string Queue;  // received, not yet read: Queue[Taken..]
  std::size_t Taken = 0;
  bool Paused = false;
  bool Connected = false;           // the connection stood (or an answer came)
  TNetClock::time_point StepStart;  // of the current address (redirects start new steps)
  TNetClock::time_point LastActivity;
  bool Done = false;
  CURLcode Result = CURLE_OK;
  TNetError Error;

  std::size_t Available() const { return Queue.size() - Taken; }

  // Only the first failure is kept, and false is returned so callers can write "return Fail(...)".
  bool Fail(TNetFailure Kind, std::string Text) {
    if (!Error) Error = {Kind, std::move(Text)};
    return false;
  }

  static size_t OnWrite(char* Data, size_t Size, size_t Count, void* User) {
    auto* R = static_cast<TImpl*>(User);
    const std::size_t Len = Size * Count;
    R->LastActivity = TNetClock::now();
    // The body of a 3xx is dropped but still reported as taken, so curl does not treat the short
    // write as an error.
    if (R->Head.Status >= 300 && R->Head.Status < 400) return Len;  // a redirect's body is not wanted
    // With 64 KiB unread the transfer pauses and curl delivers this chunk again after the resume.
    // The check comes before the append, so the queue can pass the limit by one chunk: 60 KiB
    // unread plus a 16 KiB chunk gives 76 KiB.
    if (R->Available() >= kQueueLimit) {
      R->Paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // The queue is emptied only once every byte is taken, so unread bytes never move.
    if (R->Taken > 0 && R->Taken == R->Queue.size()) {
      R->Queue.clear();
      R->Taken = 0;
    }
    R->Queue.append(Data, Len);
    return Len;
  }

  // Any header line proves the server answered, so it counts as connected.
  static size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* R = static_cast<TImpl*>(User);
    const std::size_t Len = Size * Count;
    R->LastActivity = TNetClock::now();
    R->Connected = true;
    R->Head.Line(std::string_view(Data, Len));
    return Len;
  }

  // Called once the connection stands and before the request goes out; the same call serves as the
  // start of the idle clock.
  static int OnConnected(void* User, char*, char*, int, int) {
    auto* R = static_cast<TImpl*>(User);
    R->Connected = true;
    R->LastActivity = TNetClock::now();
    return CURL_PREREQFUNC_OK;
  }

  // The multi handle is detached from the cancel first, under its mutex, so Cancel never wakes a
  // freed handle, and the easy handle leaves the multi before either is cleaned up. The pointers
  // are cleared, so a second call, as Close makes, does nothing.
  void EndTransfer() {
    if (Multi) {
      if (Attached && Opt.Cancel) Opt.Cancel->Detach(Multi);
      Attached = false;
      if (Easy) Curl->multi_remove_handle(Multi, Easy);
    }
    if (Easy) Curl->easy_cleanup(Easy);
    if (Multi) Curl->multi_cleanup(Multi);
    if (HeaderList) Curl->slist_free_all(HeaderList);
    Multi = nullptr;
    Easy = nullptr;
    HeaderList = nullptr;
  }

  // Any required option curl rejects makes Begin fail. FOLLOWLOCATION is off so Open can judge
  // each redirect itself.
  bool SetOptions() {
    auto Ok = [](CURLcode C) { return C == CURLE_OK; };
    CURL* E = Easy;
    const TCurl& C = *Curl;
    if (!Ok(C.easy_setopt(E, CURLOPT_URL, Url.c_str())) || !Ok(C.easy_setopt(E, CURLOPT_NOSIGNAL, 1L)) ||
        !Ok(C.easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Opt.Limits.Connect.count()))) ||
        !Ok(C.easy_setopt(E, CURLOPT_WRITEFUNCTION, &OnWrite)) || !Ok(C.easy_setopt(E, CURLOPT_WRITEDATA, this)) ||
        !Ok(C.easy_setopt(E, CURLOPT_HEADERFUNCTION, &OnHeader)) || !Ok(C.easy_setopt(E, CURLOPT_HEADERDATA, this)) ||
        !Ok(C.easy_setopt(E, CURLOPT_FOLLOWLOCATION, 0L)))
      return false;
    if (!Opt.Agent.empty() && !Ok(C.easy_setopt(E, CURLOPT_USERAGENT, Opt.Agent.c_str()))) return false;
    // Optional: a library without the pre-request callback leaves Connected to be set by the first
    // header line.
    if (Ok(C.easy_setopt(E, CURLOPT_PREREQFUNCTION, &OnConnected))) C.easy_setopt(E, CURLOPT_PREREQDATA, this);
    UseSystemCertificates();
    // Ending a transfer never waits for a name look-up still running.
    C.easy_setopt(E, CURLOPT_QUICK_EXIT, 1L);
    // Plain web addresses only. Older libraries know only the bit masks.
    if (!Ok(C.easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https")) &&
        !Ok(C.easy_setopt(E, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS))))
      return false;
    for (const std::string& Line : Opt.Headers) {
      curl_slist* List = C.slist_append(HeaderList, Line.c_str());
      if (!List) return false;
      HeaderList = List;
    }
    if (HeaderList && !Ok(C.easy_setopt(E, CURLOPT_HTTPHEADER, HeaderList))) return false;
    // A POST with an empty body still sends a size of 0. COPYPOSTFIELDS makes curl keep its own
    // copy of the body.
    if (Opt.Method == "POST" || !Opt.Body.empty()) {
      if (!Ok(C.easy_setopt(E, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Opt.Body.size()))) ||
          !Ok(C.easy_setopt(E, CURLOPT_COPYPOSTFIELDS, Opt.Body.c_str())))
        return false;
    }
    // GET and POST need no custom method; any other name is sent as given.
    if (Opt.Method != "GET" && Opt.Method != "POST" && !Ok(C.easy_setopt(E, CURLOPT_CUSTOMREQUEST, Opt.Method.c_str())))
      return false;
    return true;
  }

  // A library built without a CA bundle of its own (or with one this system
  // lacks) is given the system's, so HTTPS servers can be checked.
  void UseSystemCertificates() {
    // A CA file or directory curl already has that is readable is kept; otherwise the first
    // readable well-known bundle is set; when none is found, nothing is set.
    char* Own = nullptr;
    char* OwnPath = nullptr;
    if (Curl->easy_getinfo(Easy, CURLINFO_CAINFO, &Own) == CURLE_OK && Own && ::access(Own, R_OK) == 0) return;
    if (Curl->easy_getinfo(Easy, CURLINFO_CAPATH, &OwnPath) == CURLE_OK && OwnPath && ::access(OwnPath, R_OK) == 0)
      return;
    for (const char* Bundle : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                               "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"})
      if (::access(Bundle, R_OK) == 0) {
        Curl->easy_setopt(Easy, CURLOPT_CAINFO, Bundle);
        return;
      }
  }

  // A new transfer for Url.
  bool Begin() {
    Head = THttpHead{};
    Queue.clear();
    Taken = 0;
    Paused = false;
    Connected = false;
    Done = false;
    Result = CURLE_OK;
    Multi = Curl->multi_init();
    Easy = Curl->easy_init();
    // When setup stops part way, EndTransfer frees whatever was already made.
    if (!Multi || !Easy || !SetOptions() || Curl->multi_add_handle(Multi, Easy) != CURLM_OK) {
      EndTransfer();
      return Fail(TNetFailure::Broken, "Cannot start a request to " + HostOfUrl(Url));
    }
    if (Opt.Cancel) {
      Opt.Cancel->Attach(Multi);
      Attached = true;
    }
    // Both the connect backstop and the idle clock of this step start here.
    StepStart = LastActivity = TNetClock::now();
    return true;
  }

  // The failure of a transfer that ended with Result.
  void FailFromResult() {
    const std::string H = HostOfUrl(Url);
    switch (Result) {
      case CURLE_COULDNT_RESOLVE_HOST:
        Fail(TNetFailure::Connect, "Cannot connect to " + H + ": host not found");
        return;
      case CURLE_COULDNT_RESOLVE_PROXY:
        Fail(TNetFailure::Connect, "Cannot connect to " + H + ": proxy not found");
        return;
      case CURLE_COULDNT_CONNECT: {
        long Errno = 0;
        Curl->easy_getinfo(Easy, CURLINFO_OS_ERRNO, &Errno);
        Fail(TNetFailure::Connect, "Cannot connect to " + H + ": " + ConnectErrno(Errno));
        return;
      }
      case CURLE_OPERATION_TIMEDOUT:  // only the connect time-out is curl's own
        Fail(TNetFailure::Connect, "Cannot connect to " + H + ": connection timed out");
        return;
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_ENGINE_NOTFOUND:
        Fail(TNetFailure::Connect, "Cannot connect to " + H + ": no secure connection");
        return;
      case CURLE_URL_MALFORMAT:
        Fail(TNetFailure::BadUrl, H + " is no valid address");
        return;
      case CURLE_GOT_NOTHING:
        Fail(TNetFailure::Broken, H + " closed the connection without an answer");
        return;
      case CURLE_PARTIAL_FILE:
        Fail(TNetFailure::Broken, H + " broke off its answer");
        return;
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
        Fail(TNetFailure::Broken, "The connection to " + H + " broke off");
        return;
      default:
        // A code not listed is judged by whether the connection had stood: before it, a connect
        // failure with curl's own reason; after it, a broken answer.
        if (!Connected) {
          std::string Why = Curl->easy_strerror ? Curl->easy_strerror(Result) : "connection failed";
          // Lowers the first letter so the reason reads on after ": ", e.g. "Some reason" becomes
          // "some reason".
          if (!Why.empty() && Why[0] >= 'A' && Why[0] <= 'Z') Why[0] = static_cast<char>(Why[0] - 'A' + 'a');
          Fail(TNetFailure::Connect, "Cannot connect to " + H + ": " + Why);
        } else {
          Fail(TNetFailure::Broken, H + " sent a broken answer");
        }
        return;
    }
  }

  // Runs the transfer until Ready() holds or it ended (false, Error set,
  // when it ended in a failure or a limit passed).
  template <class TReady>
  bool Pump(TReady Ready) {
    // Resuming a paused transfer restarts the idle clock, so the time the reader spent away is not
    // counted as silence from the server.
    if (Paused) {
      Paused = false;
      LastActivity = TNetClock::now();
      Curl->easy_pause(Easy, CURLPAUSE_CONT);  // may deliver held data at once
    }
    const std::string H = HostOfUrl(Url);
    for (;;) {
      // The cancel is checked on every pass, before curl does any more work.
      if (Opt.Cancel && Opt.Cancel->Cancelled()) return Fail(TNetFailure::Cancelled, "Cancelled");
      int Running = 0;
      // A multi error ends the transfer as CURLE_FAILED_INIT, which FailFromResult reports through
      // its default branch.
      if (Curl->multi_perform(Multi, &Running) != CURLM_OK) {
        Done = true;
        Result = CURLE_FAILED_INIT;
      }
      int Left = 0;
      while (CURLMsg* Msg = Curl->multi_info_read(Multi, &Left))
        if (Msg->msg == CURLMSG_DONE) {
          Done = true;
          Result = Msg->data.result;
        }
      // Ready is checked before Done, so a head or data that arrived with the end of the transfer
      // is still used. A clean end without Ready returns true, and callers check for themselves
      // (Open tests Head.Complete, Read finds nothing queued).
      if (Ready()) return true;
      if (Done) {
        if (Result == CURLE_OK) return true;
        FailFromResult();
        return false;
      }
      const auto Now = TNetClock::now();
      // Before the connection stands, curl's connect time-out applies; this is the backstop.
      const auto IdleEnd =
          Connected ? LastActivity + Opt.Limits.Idle : StepStart + Opt.Limits.Connect + Opt.Limits.Idle;
      // Before the connection stands the backstop is Connect plus Idle after the step's start:
      // with Connect 10 s and Idle 30 s, a step with no connection fails 40 s after it began.
      const auto TotalEnd = Start + Opt.Limits.Total;
      const auto Until = std::min({IdleEnd, TotalEnd, Opt.Deadline});
      if (Now >= Until) {
        // When limits coincide, Deadline is reported first, then Total, then idle or connect.
        if (Until == Opt.Deadline)
          return Fail(TNetFailure::Deadline, Opt.DeadlineText.empty() ? H + " ran out of time" : Opt.DeadlineText);
        if (Until == TotalEnd)
          return Fail(TNetFailure::Timeout, H + " did not answer within " + DurationText(Opt.Limits.Total));
        return Connected ? Fail(TNetFailure::Idle, H + " sent nothing for " + DurationText(Opt.Limits.Idle))
                         : Fail(TNetFailure::Connect, "Cannot connect to " + H + ": connection timed out");
      }
      const auto Wait = std::chrono::duration_cast<std::chrono::milliseconds>(Until - Now).count();
      const int Slice = Curl->multi_wakeup ? 200 : 50;  // without a wake-up, a cancel is seen at the next slice
      // Waits at least 1 ms and at most one slice: with 5 s left and a wake-up, polls last 200 ms;
      // a remainder under 1 ms truncates to 0 and is raised to 1.
      Curl->multi_poll(Multi, nullptr, 0, static_cast<int>(std::clamp<long long>(Wait, 1, Slice)), nullptr);
    }
  }
};

THttpStream::THttpStream() : F(std::make_unique<TImpl>()) {}
THttpStream::~THttpStream() { Close(); }

// On success the easy handle stays live with the head read, so Read goes on with the body of the
// last step.
bool THttpStream::Open(const TOptions& Options) {
  Close();
  // A fresh TImpl drops the error and state of any earlier request.
  F = std::make_unique<TImpl>();
  TImpl& R = *F;
  R.Opt = Options;
  R.Url = Options.Url;
  R.Start = TNetClock::now();
  R.Curl = curlapi::Bind();
  if (!R.Curl) return R.Fail(TNetFailure::NoLibrary, "No internet library (libcurl) could be loaded");
  if (!IsWebScheme(R.Url)) return R.Fail(TNetFailure::BadUrl, HostOfUrl(R.Url) + " is no http or https address");
  // The origin is taken once from the first address, and every redirect is compared with it, not
  // with the previous step.
  const std::optional<TOrigin> Home = OriginOf(*R.Curl, R.Url);
  for (;;) {
    if (!R.Begin()) return false;
    if (!R.Pump([&R] { return R.Head.Complete; })) {
      R.EndTransfer();
      return false;
    }
    // Pump returned true because the transfer ended cleanly while the head was still incomplete.
    if (!R.Head.Complete) {  // ended cleanly without a complete answer
      R.EndTransfer();
      return R.Fail(TNetFailure::Broken, HostOfUrl(R.Url) + " sent a broken answer");
    }
    char* Next = nullptr;
    // A 3xx without a target address is returned as the answer itself.
    const bool Redirect = R.Head.Status >= 300 && R.Head.Status < 400 &&
                          R.Curl->easy_getinfo(R.Easy, CURLINFO_REDIRECT_URL, &Next) == CURLE_OK && Next && *Next;
    if (!Redirect) return true;
    // Copied before EndTransfer, since the string curl gave belongs to the easy handle.
    const std::string To = Next;
    const long Status = R.Head.Status;
    R.EndTransfer();
    const std::string H = HostOfUrl(R.Url);
    const std::optional<TOrigin> There = OriginOf(*R.Curl, To);
    // OtherHosts allows a different origin, but an address whose origin cannot be read is always
    // refused.
    if (!Home || !There || (!(*Home == *There) && !R.Opt.OtherHosts))
      return R.Fail(TNetFailure::Redirect, H + " redirected to another host: refused");
    // A step from https to http is refused even when other hosts are allowed.
    if (!IsWebScheme(To) || (Home->Scheme == "https" && There->Scheme != "https"))
      return R.Fail(TNetFailure::Redirect, H + " redirected to " + There->Scheme + "://" + There->Host + ": refused");
    // A limit of 5 follows five redirects and refuses the sixth; 0 refuses the first.
    if (R.Redirects >= R.Opt.Limits.MaxRedirects)
      return R.Fail(TNetFailure::Redirect,
                    H + " redirected more than " + std::to_string(R.Opt.Limits.MaxRedirects) + " times: refused");
    ++R.Redirects;
    R.Url = To;
    // 301, 302 and 303 turn a POST into a GET without a body; 307 and 308 keep the method and
    // body.
    if (Status != 307 && Status != 308 && R.Opt.Method == "POST") {  // as browsers do
      R.Opt.Method = "GET";
      R.Opt.Body.clear();
    }
  }
}

long THttpStream::Status() const { return F->Head.Status; }

std::string THttpStream::Header(std::string_view Name) const { return F->Head.Find(Name); }

const std::vector<std::pair<std::string, std::string>>& THttpStream::Headers() const { return F->Head.Headers; }

const std::string& THttpStream::Url() const { return F->Url; }

// Returns true with Got 0 at a clean end, and false once an error is set; the error stays set for
// every later call.
bool THttpStream::Read(void* Buffer, std::size_t Size, std::size_t& Got) {
  Got = 0;
  TImpl& R = *F;
  if (R.Error) return false;
  if (!R.Easy) return R.Fail(TNetFailure::Broken, "The request is closed");
  if (Size == 0) return true;
  // The transfer is pumped only when nothing is queued and it has not ended.
  if (R.Available() == 0 && !R.Done && !R.Pump([&R] { return R.Available() > 0; })) return false;
  // Queued bytes are handed out even after the transfer ended in an error; that error is reported
  // only once the queue is empty.
  if (R.Available() > 0) {
    Got = std::min(Size, R.Available());
    std::memcpy(Buffer, R.Queue.data() + R.Taken, Got);
    R.Taken += Got;
    return true;
  }
  if (R.Result != CURLE_OK) {
    R.FailFromResult();
    return false;
  }
  return true;
}

const TNetError& THttpStream::Error() const { return F->Error; }

// Curl is null only when Open stopped before binding the library, and then no handles exist.
void THttpStream::Close() {
  if (F && F->Curl) F->EndTransfer();
}

// ---- One whole request.

THttpAnswer HttpFetch(const THttpRequest& Request) {
  THttpAnswer A;
  THttpStream S;
  // Status and headers that were already read stay; the body is cleared.
  auto Failed = [&] {
    A.Failure = S.Error().Kind;
    A.Error = S.Error().Text;
    A.Body.clear();
    return A;
  };
  if (!S.Open(Request)) return Failed();
  A.Status = S.Status();
  A.Headers = S.Headers();
  char Buffer[16 * 1024];
  for (;;) {
    std::size_t Got = 0;
    if (!S.Read(Buffer, sizeof Buffer, Got)) return Failed();
    if (Got == 0) break;
    // Checked before the append, so a body of exactly MaxBytes passes: with MaxBytes 100000, 95000
    // held and 16384 more arriving, the answer fails as TooLarge.
    if (A.Body.size() + Got > Request.MaxBytes) {
      A.Failure = TNetFailure::TooLarge;
      A.Error = HostOfUrl(S.Url()) + " sent more than " + SizeText(Request.MaxBytes);
      A.Body.clear();
      return A;
    }
    A.Body.append(Buffer, Got);
    // Progress receives the total body size so far, not the size of this chunk.
    if (Request.Progress) Request.Progress(A.Body.size());
  }
  return A;
}

}  // namespace lyrics
