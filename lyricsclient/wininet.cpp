// The Windows Internet shaped operations over THttpStream.
#include "lyricsclient/wininet.h"

#include "lyricsclient/curlapi.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

namespace lyrics {

namespace {

// Defaults for later sessions' limits in milliseconds; atomic because SetInternetTimeouts and
// DefaultNetLimits may run on different threads without a lock.
std::atomic<long long> ConnectMs{kConnectTimeout.count()};
std::atomic<long long> StallMs{kStallTimeout.count()};
std::atomic<long long> TotalMs{kRequestTimeout.count()};

// What a session's requests share: options, the budget used so far, and the
// last failure (a request may outlive its session).
struct TSessionState {
  // Filled once when the session opens and copied into every request's options.
  std::string Agent;
  TSessionOptions Options;
  // Network time all calls of the session have taken; each TBudgetClock adds its call's span when
  // it ends.
  std::chrono::nanoseconds Used{0};
  // Set by a failed open or read of any of the session's requests, so it is still there after that
  // request is closed.
  TNetError LastError;
};

// Common base of sessions and requests; the virtual destructor lets UnbindWinInet and
// InternetCloseHandle delete either through a THandle pointer and lets Lookup tell them apart with
// dynamic_cast. The shared state keeps a session's options and last error alive for a request that
// outlives its session.
struct THandle {
  explicit THandle(std::shared_ptr<TSessionState> S) : Session(std::move(S)) {}
  virtual ~THandle() = default;
  std::shared_ptr<TSessionState> Session;
};

struct TSession : THandle {
  using THandle::THandle;
};

struct TRequest : THandle {
  using THandle::THandle;
  THttpStream Stream;
  TNetError Error;
};

// Open handles; anything else given to the operations is refused.
std::mutex HandlesMutex;
// Raw pointers owned here: a handle is deleted only after it leaves this set.
std::set<THandle*> Handles;

// A handle not in the set, or of the other kind (a request passed where a session is wanted),
// gives null.
template <class T>
T* Lookup(HINTERNET Handle) {
  std::lock_guard Lock(HandlesMutex);
  auto* H = static_cast<THandle*>(Handle);
  if (!Handles.count(H)) return nullptr;
  return dynamic_cast<T*>(H);
}

void Register(THandle* H) {
  std::lock_guard Lock(HandlesMutex);
  Handles.insert(H);
}

// Times one call against the session's budget.
class TBudgetClock {
 public:
  explicit TBudgetClock(TSessionState& S) : FSession(S), FStart(TNetClock::now()) {}
  // Runs on every return path, so failed calls count against the budget too.
  ~TBudgetClock() { FSession.Used += TNetClock::now() - FStart; }
  // The deadline the budget sets for this call; max when there is none.
  TNetClock::time_point Deadline() const {
    if (FSession.Options.Budget.count() <= 0) return TNetClock::time_point::max();
    // Start plus what is left of the budget. Example: budget 5000 ms with 3200 ms used gives a
    // deadline 1800 ms after this call began; with 5000 ms or more used the deadline is at or
    // before the start.
    return FStart + (FSession.Options.Budget - std::chrono::duration_cast<std::chrono::milliseconds>(FSession.Used));
  }

 private:
  TSessionState& FSession;
  TNetClock::time_point FStart;
};

// Splits on CR or LF alone and drops empty pieces, so "A: 1\r\nB: 2\r\n" yields "A: 1" and "B: 2"
// and the empty piece between CR and LF is lost.
std::vector<std::string> HeaderLines(std::string_view Extra) {
  std::vector<std::string> Lines;
  while (!Extra.empty()) {
    const std::size_t End = Extra.find_first_of("\r\n");
    std::string Line(Extra.substr(0, End));
    Extra.remove_prefix(End == std::string_view::npos ? Extra.size() : End + 1);
    if (!Line.empty()) Lines.push_back(std::move(Line));
  }
  return Lines;
}

}  // namespace

bool BindWinInet() { return curlapi::Bind() != nullptr; }

// Every open handle is deleted before libcurl goes, so no stream outlives the library; pointers
// callers still hold are refused by Lookup afterwards.
void UnbindWinInet() {
  if (!curlapi::Bound()) return;
  {
    std::lock_guard Lock(HandlesMutex);
    for (THandle* H : Handles) delete H;
    Handles.clear();
  }
  curlapi::Unbind();
}

bool WinInetBound() { return curlapi::Bound() != nullptr; }

TNetLimits DefaultNetLimits() {
  TNetLimits L;
  L.Connect = std::chrono::milliseconds(ConnectMs.load());
  L.Idle = std::chrono::milliseconds(StallMs.load());
  L.Total = std::chrono::milliseconds(TotalMs.load());
  return L;
}

HINTERNET InternetOpenA(const char* Agent, std::uint32_t, const char*, const char*, std::uint32_t) {
  return InternetOpenSession(Agent, TSessionOptions{});
}

HINTERNET InternetOpenSession(const char* Agent, const TSessionOptions& Options) {
  if (!curlapi::Bound()) return nullptr;
  auto State = std::make_shared<TSessionState>();
  // A null agent becomes an empty name.
  State->Agent = Agent ? Agent : "";
  State->Options = Options;
  auto* S = new TSession(std::move(State));
  Register(S);
  return S;
}

HINTERNET InternetOpenUrlA(HINTERNET Session, const char* Url, const char* Headers, std::uint32_t HeadersLength,
                           std::uint32_t Flags, std::uint32_t) {
  TSession* S = curlapi::Bound() ? Lookup<TSession>(Session) : nullptr;
  if (!S || !Url) return nullptr;
  TSessionState& State = *S->Session;
  const TBudgetClock Clock(State);
  std::string_view Extra;
  if (Headers)
    Extra = HeadersLength == 0xFFFFFFFFu ? std::string_view(Headers) : std::string_view(Headers, HeadersLength);
  THttpStream::TOptions O;
  O.Url = Url;
  O.Agent = State.Agent;
  O.Headers = HeaderLines(Extra);
  if (Flags & INTERNET_FLAG_RELOAD) {
    O.Headers.push_back("Cache-Control: no-cache");
    O.Headers.push_back("Pragma: no-cache");
  }
  O.Limits = State.Options.Limits;
  O.Cancel = State.Options.Cancel;
  O.Deadline = Clock.Deadline();
  O.DeadlineText = State.Options.BudgetText;
  // The request shares the session's state and is registered only on success; every failure path
  // falls through to the delete below.
  auto* R = new TRequest(S->Session);
  // A budget already spent fails at once, before any connection is tried.
  if (O.Deadline <= TNetClock::now()) {
    State.LastError = {TNetFailure::Deadline, O.DeadlineText.empty() ? "Out of time" : O.DeadlineText};
  } else if (!R->Stream.Open(O)) {
    State.LastError = R->Stream.Error();
  } else if (R->Stream.Status() < 200 || R->Stream.Status() >= 300) {
    // An answer outside 200..299 fails the open with the host and status, even though a body may
    // have arrived.
    State.LastError = {TNetFailure::Http, HostOfUrl(R->Stream.Url()) + " answered " + StatusText(R->Stream.Status())};
  } else {
    Register(R);
    return R;
  }
  delete R;
  return nullptr;
}

bool InternetReadFile(HINTERNET Request, void* Buffer, std::uint32_t BytesToRead, std::uint32_t* BytesRead) {
  // Cleared first so a caller reading BytesRead after a failure sees 0.
  if (BytesRead) *BytesRead = 0;
  TRequest* R = curlapi::Bound() ? Lookup<TRequest>(Request) : nullptr;
  if (!R || !Buffer || !BytesRead) return false;
  TSessionState& State = *R->Session;
  const TBudgetClock Clock(State);
  std::size_t Got = 0;
  if (!R->Stream.Read(Buffer, BytesToRead, Got)) {
    R->Error = R->Stream.Error();
    State.LastError = R->Error;
    return false;
  }
  *BytesRead = static_cast<std::uint32_t>(Got);
  return true;
}

bool InternetCloseHandle(HINTERNET Handle) {
  auto* H = static_cast<THandle*>(Handle);
  {
    std::lock_guard Lock(HandlesMutex);
    // Removed under the lock but deleted outside it; an unknown or already closed handle gives
    // false.
    if (!Handles.erase(H)) return false;
  }
  delete H;
  return true;
}

TNetError InternetLastError(HINTERNET Handle) {
  // A request reports its own last read error; only a session handle reports the session's last
  // error.
  if (auto* R = Lookup<TRequest>(Handle)) return R->Error;
  if (auto* S = Lookup<TSession>(Handle)) return S->Session->LastError;
  return {};
}

void SetCurlLibraryName(const std::string& Name) { curlapi::SetLibraryName(Name); }

void SetInternetTimeouts(std::chrono::milliseconds Connect, std::chrono::milliseconds Stall,
                         std::chrono::milliseconds Total) {
  // Each value of zero or less falls back to its constant default independently of the others.
  ConnectMs = (Connect.count() > 0 ? Connect : kConnectTimeout).count();
  StallMs = (Stall.count() > 0 ? Stall : kStallTimeout).count();
  TotalMs = (Total.count() > 0 ? Total : kRequestTimeout).count();
}

int WinInetLoadCount() { return curlapi::LoadCount(); }

}  // namespace lyrics
