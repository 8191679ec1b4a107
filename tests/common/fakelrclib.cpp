/*
 * Runs an in-process HTTP server on loopback that imitates the LRCLIB lyrics API for tests. One
 * acceptor thread polls the listening socket and queues each accepted descriptor. Worker threads
 * take descriptors from the queue, read one request each and record it. They answer either from a
 * script chosen by path prefix or from the in-memory record store: search, get by name or id, the
 * publish-token challenge and publish. FMutex guards the records, scripts, log, hook and challenge
 * state, and FQueueMutex guards only the queue. A byte on the wake pipe together with FStop makes
 * every poll and wait return, so the destructor can join all threads.
 */
#include "fakelrclib.h"
#include "serversocket.h"

#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

using json = nlohmann::json;

namespace {

// Lowercases ASCII only; every other byte, UTF-8 included, passes through unchanged.
std::string Lower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

// Decodes a query component: '+' becomes a space, and '%' followed by two hex digits becomes that
// byte. A '%' without two hex digits after it stays literal, so "a%2" stays "a%2".
std::string Decode(const std::string& S) {
  std::string R;
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '+') {
      R += ' ';
    } else if (S[I] == '%' && I + 2 < S.size() && std::isxdigit(static_cast<unsigned char>(S[I + 1])) &&
               std::isxdigit(static_cast<unsigned char>(S[I + 2]))) {
      R += static_cast<char>(std::stoi(S.substr(I + 1, 2), nullptr, 16));
      I += 2;
    } else {
      R += S[I];
    }
  }
  return R;
}

// Builds the JSON error body that every failing route returns, with the status repeated inside it.
std::string Error(int Status, const std::string& Name, const std::string& Message) {
  return json{{"message", Message}, {"name", Name}, {"statusCode", Status}}.dump();
}

// Both name and trackName carry the track name. Lyrics the record lacks are sent as JSON null
// rather than left out.
json ToJson(const TFakeLrclib::TRecord& R) {
  json J = {{"id", R.Id},
            {"name", R.TrackName},
            {"trackName", R.TrackName},
            {"artistName", R.ArtistName},
            {"albumName", R.AlbumName},
            {"duration", R.Duration},
            {"instrumental", R.Instrumental}};
  J["plainLyrics"] = R.Plain ? json(*R.Plain) : json(nullptr);
  J["syncedLyrics"] = R.Synced ? json(*R.Synced) : json(nullptr);
  return J;
}

// Writes N bytes as lowercase hex, two digits per byte, high nibble first. Challenge uses 16 bytes
// of a digest and Publish uses all 32.
std::string Hex(const unsigned char* D, std::size_t N) {
  static const char* Digits = "0123456789abcdef";
  std::string S;
  for (std::size_t I = 0; I < N; ++I) {
    S += Digits[D[I] >> 4];
    S += Digits[D[I] & 15];
  }
  return S;
}

}  // namespace

TFakeLrclib::TScript TFakeLrclib::TScript::Reply(int Status, std::string Body, std::string Headers) {
  TScript S;
  S.Status = Status;
  S.Body = std::move(Body);
  S.Headers = std::move(Headers);
  return S;
}

TFakeLrclib::TScript TFakeLrclib::TScript::Silent() {
  TScript S;
  S.Kind = TKind::Silent;
  return S;
}

TFakeLrclib::TScript TFakeLrclib::TScript::Drop() {
  TScript S;
  S.Kind = TKind::Drop;
  return S;
}

// Trickle answers 200 and reuses Delay as the pause after each body byte rather than as a wait
// before the answer.
TFakeLrclib::TScript TFakeLrclib::TScript::Trickle(std::string Body, std::chrono::milliseconds Interval) {
  TScript S = Reply(200, std::move(Body));
  S.Kind = TKind::Trickle;
  S.Delay = Interval;
  return S;
}

// After and Only return changed copies, so they chain, as in Drop().Only(2).
TFakeLrclib::TScript TFakeLrclib::TScript::After(std::chrono::milliseconds Time) const {
  TScript S = *this;
  S.Delay = Time;
  return S;
}

TFakeLrclib::TScript TFakeLrclib::TScript::Only(std::size_t Count) const {
  TScript S = *this;
  S.Times = Count;
  return S;
}

// Finds the header by searching a lowercased copy of Head for CR LF, the name and a colon, so the
// name matches in any case and never matches the request line. Positions found in the copy index
// Head itself, which has the same length. Leading spaces are skipped, and a missing header gives
// an empty string.
std::string TFakeLrclib::TRequest::Header(const std::string& Name) const {
  const std::string Key = "\r\n" + Lower(Name) + ":";
  const std::string L = Lower(Head);
  const std::size_t P = L.find(Key);
  if (P == std::string::npos) return {};
  std::size_t B = P + Key.size();
  const std::size_t E = Head.find("\r\n", B);
  while (B < E && Head[B] == ' ') ++B;
  return Head.substr(B, E - B);
}

// Listens before starting threads so FPort and FWake are ready. At least one worker starts even
// when Workers is below 1.
TFakeLrclib::TFakeLrclib(int Workers) {
  FListen = ListenOnLoopback(256, FPort, FWake, "fake LRCLIB");
  for (int I = 0; I < std::max(1, Workers); ++I) FWorkers.emplace_back([this] { Work(); });
  FAcceptor = std::thread([this] { Accept(); });
}

// FStop is set before the wake, so each thread that wakes sees it: the pipe byte ends the
// acceptor's poll, and notify_all ends the workers' waits. Descriptors still queued were never
// handled and are closed here.
TFakeLrclib::~TFakeLrclib() {
  FStop = true;
  (void)!::write(FWake[1], "x", 1);
  FQueued.notify_all();
  FAcceptor.join();
  for (std::thread& T : FWorkers) T.join();
  for (int Fd : FQueue) ::close(Fd);
  ::close(FListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

std::string TFakeLrclib::Base() const { return "http://127.0.0.1:" + std::to_string(FPort); }

// An Id of 0 takes the next free id. FNextId always moves past the largest id seen, so later
// automatic ids never repeat explicit ones. The name index key is the normalized track and artist
// joined by a newline, mapped to the record's position.
std::int64_t TFakeLrclib::Add(TRecord R) {
  std::lock_guard Lock(FMutex);
  if (R.Id == 0) R.Id = FNextId;
  FNextId = std::max(FNextId, R.Id + 1);
  FByName.emplace(Normalize(R.TrackName) + "\n" + Normalize(R.ArtistName), FRecords.size());
  FRecords.push_back(R);
  return R.Id;
}

// Takes a JSON array of records in the service's own shape. Missing fields take defaults, lyrics
// that are not strings stay absent, and invalid JSON makes json::parse throw.
void TFakeLrclib::AddJson(const std::string& Text) {
  for (const json& J : json::parse(Text)) {
    TRecord R;
    R.Id = J.value("id", std::int64_t(0));
    R.TrackName = J.value("trackName", "");
    R.ArtistName = J.value("artistName", "");
    R.AlbumName = J.value("albumName", "");
    R.Duration = J.value("duration", 0.0);
    R.Instrumental = J.value("instrumental", false);
    if (J.contains("plainLyrics") && J["plainLyrics"].is_string()) R.Plain = J["plainLyrics"].get<std::string>();
    if (J.contains("syncedLyrics") && J["syncedLyrics"].is_string()) R.Synced = J["syncedLyrics"].get<std::string>();
    Add(R);
  }
}

std::vector<TFakeLrclib::TRecord> TFakeLrclib::Records() const {
  std::lock_guard Lock(FMutex);
  return FRecords;
}

void TFakeLrclib::SetSearchLimit(std::size_t Limit) {
  std::lock_guard Lock(FMutex);
  FSearchLimit = Limit;
}

void TFakeLrclib::SetChallenge(const std::string& Prefix, const std::string& Target) {
  std::lock_guard Lock(FMutex);
  FPrefix = Prefix;
  FTarget = Target;
}

// New scripts go in front, so among scripts whose path is a prefix of a request, the latest one
// wins.
void TFakeLrclib::Script(const std::string& Path, TScript S) {
  std::lock_guard Lock(FMutex);
  FScripts.insert(FScripts.begin(), {Path, std::move(S)});
}

void TFakeLrclib::OnRequest(std::function<void(const TRequest&)> Hook) {
  std::lock_guard Lock(FMutex);
  FHook = std::move(Hook);
}

void TFakeLrclib::SetLogging(bool Log) {
  std::lock_guard Lock(FMutex);
  FLogging = Log;
}

std::vector<TFakeLrclib::TRequest> TFakeLrclib::Requests() const {
  std::lock_guard Lock(FMutex);
  return FLog;
}

std::size_t TFakeLrclib::RequestCount() const {
  std::lock_guard Lock(FMutex);
  return FCount;
}

// Resets the peak concurrency as well as the log and the count.
void TFakeLrclib::ClearLog() {
  std::lock_guard Lock(FMutex);
  FLog.clear();
  FCount = 0;
  FMostBusy = 0;
}

int TFakeLrclib::MostAtOnce() const { return FMostBusy.load(); }

// Lowercases ASCII letters and digits and folds two-byte accented letters through the table. Other
// non-ASCII bytes are kept as they are. Each run of any other characters becomes one space, with
// none leading or trailing. For example, "  Beyoncé - Halo!" becomes "beyonce halo".
std::string TFakeLrclib::Normalize(const std::string& Name) {
  // Two-byte UTF-8 letters with accents (U+00C0..U+00FF) to their base letter.
  static const std::string Folded = "aaaaaaaceeeeiiiidnooooo ouuuuy  aaaaaaaceeeeiiiidnooooo ouuuuy y";
  std::string R;
  bool Gap = true;
  auto Letter = [&](char C) {
    R += C;
    Gap = false;
  };
  for (std::size_t I = 0; I < Name.size(); ++I) {
    const auto C = static_cast<unsigned char>(Name[I]);
    if (C == 0xC3 && I + 1 < Name.size()) {
      const auto N = static_cast<unsigned char>(Name[I + 1]);
      // Entries that are blank in the table are not folded; both bytes are then copied unchanged
      // by the branch below.
      if (N >= 0x80 && N <= 0xBF && Folded[N - 0x80] != ' ') {
        Letter(Folded[N - 0x80]);
        ++I;
        continue;
      }
    }
    if (C >= 0x80) {
      Letter(static_cast<char>(C));
    } else if (std::isalnum(C)) {
      Letter(static_cast<char>(std::tolower(C)));
    } else if (!Gap) {
      R += ' ';
      Gap = true;
    }
  }
  if (!R.empty() && R.back() == ' ') R.pop_back();
  return R;
}

// ---- The server.

bool TFakeLrclib::Wait(int Fd, short Events, int TimeoutMs) const {
  // True only when Fd became ready before the timeout and neither the wake pipe nor FStop asks to
  // stop. A timeout, a poll error or shutdown each give false.
  pollfd P[2] = {{Fd, Events, 0}, {FWake[0], POLLIN, 0}};
  const int N = ::poll(P, 2, TimeoutMs);
  return N > 0 && !(P[1].revents & POLLIN) && !FStop;
}

bool TFakeLrclib::SendAll(int Fd, const std::string& Data) const {
  std::size_t Sent = 0;
  while (Sent < Data.size()) {
    if (!Wait(Fd, POLLOUT, 10000)) return false;
    // Each chunk waits at most 10 s for room. MSG_NOSIGNAL makes a send to a client that hung up
    // fail instead of raising SIGPIPE.
    const ssize_t N = ::send(Fd, Data.data() + Sent, Data.size() - Sent, MSG_NOSIGNAL);
    if (N <= 0) return false;
    Sent += static_cast<std::size_t>(N);
  }
  return true;
}

bool TFakeLrclib::Pause(int Fd, std::chrono::milliseconds Time) const {
  return PauseOnClient(Fd, FWake[0], FStop, Time);
}

void TFakeLrclib::Accept() {
  while (!FStop) {
    pollfd P[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    // The 1 s timeout rechecks FStop even when no wake byte arrives.
    if (::poll(P, 2, 1000) <= 0 || (P[1].revents & POLLIN)) continue;
    const int Fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (Fd < 0) continue;
    {
      std::lock_guard Lock(FQueueMutex);
      FQueue.push_back(Fd);
    }
    FQueued.notify_one();
  }
}

// Whether this worker's request still counts as one at once: it stops when its
// answer starts, before the client can see it and send the next request.
static thread_local bool GCounted = false;

void TFakeLrclib::Work() {
  for (;;) {
    int Fd = -1;
    {
      std::unique_lock Lock(FQueueMutex);
      FQueued.wait(Lock, [this] { return FStop || !FQueue.empty(); });
      if (FStop) return;
      Fd = FQueue.front();
      FQueue.pop_front();
    }
    // FBusy counts requests being handled at once. The loop raises FMostBusy to Busy unless
    // another worker has already recorded a larger peak, and it retries when compare_exchange_weak
    // fails and reloads Most.
    const int Busy = ++FBusy;
    for (int Most = FMostBusy.load(); Busy > Most && !FMostBusy.compare_exchange_weak(Most, Busy);) {
    }
    GCounted = true;
    Handle(Fd);
    // Handle may already have decremented FBusy when it began answering; GCounted prevents a
    // second decrement.
    if (GCounted) --FBusy;
    GCounted = false;
    ::close(Fd);
  }
}

// Scripts match by path prefix, newest first. A script with a finite Times is removed after that
// many uses, while SIZE_MAX keeps it forever. For example, Only(2) serves two requests, and later
// requests fall through to an older matching script or to the service.
bool TFakeLrclib::TakeScript(const std::string& Path, TScript& Out) {
  std::lock_guard Lock(FMutex);
  for (auto It = FScripts.begin(); It != FScripts.end(); ++It) {
    if (Path.rfind(It->first, 0) != 0) continue;
    Out = It->second;
    if (It->second.Times != SIZE_MAX && --It->second.Times == 0) FScripts.erase(It);
    return true;
  }
  return false;
}

void TFakeLrclib::Handle(int Fd) {
  TRequest R;
  const auto Readable = [this, Fd] { return Wait(Fd, POLLIN, 10000); };
  // Requests are read with a 4 MiB limit and 10 s waits for data. A failed read closes the
  // connection without an answer.
  if (!ReadRequest(Fd, Readable, 1 << 22, R.Head, R.Body)) return;
  R.At = std::chrono::steady_clock::now();
  // The method is the request line up to its first space, and the target is the text between its
  // first two spaces.
  const std::size_t A = R.Head.find(' '), B = R.Head.find(' ', A + 1);
  R.Method = R.Head.substr(0, A);
  R.Target = R.Head.substr(A + 1, B - A - 1);
  const std::size_t Q = R.Target.find('?');
  R.Path = R.Target.substr(0, Q);
  if (Q != std::string::npos) {
    const std::string Query = R.Target.substr(Q + 1);
    // Splits the query at '&', including the last piece. Empty pairs are skipped, a pair without
    // '=' gets an empty value, and a repeated key keeps its last value. For example, "q=a+b&x"
    // gives q = "a b" and x = "".
    for (std::size_t I = 0; I <= Query.size();) {
      const std::size_t E = std::min(Query.find('&', I), Query.size());
      const std::string Pair = Query.substr(I, E - I);
      const std::size_t Eq = Pair.find('=');
      if (!Pair.empty())
        R.Query[Decode(Pair.substr(0, Eq))] = Eq == std::string::npos ? "" : Decode(Pair.substr(Eq + 1));
      I = E + 1;
    }
  }
  // The hook is copied under the lock and called outside it, so it runs without FMutex held.
  std::function<void(const TRequest&)> Hook;
  {
    std::lock_guard Lock(FMutex);
    ++FCount;
    if (FLogging) FLog.push_back(R);
    Hook = FHook;
  }
  if (Hook) Hook(R);

  TScript S;
  TAnswer Answer;
  if (TakeScript(R.Path, S)) {
    // Drop closes the connection with no bytes sent. Silent keeps it open and unanswered for up to
    // an hour through Pause.
    if (S.Kind == TScript::TKind::Drop) return;
    if (S.Kind == TScript::TKind::Silent) {
      Pause(Fd, std::chrono::hours(1));
      return;
    }
    // Only plain answer scripts wait Delay before answering; for Trickle the delay is the pause
    // between body bytes. A pause that returns false ends the request without an answer.
    if (S.Delay.count() > 0 && S.Kind == TScript::TKind::Answer && !Pause(Fd, S.Delay)) return;
    Answer = {S.Status, S.Body, S.Headers};
  } else {
    Answer = Serve(R);
  }
  // The concurrency count ends here, before any byte of the answer is sent, so the client's next
  // request cannot overlap this one in MostAtOnce.
  if (GCounted) {
    --FBusy;
    GCounted = false;
  }
  // Every answer declares JSON and its exact length and asks to close the connection. Script
  // headers are inserted before Connection, so each must end in CR LF.
  const std::string Head =
      "HTTP/1.1 " + std::to_string(Answer.Status) + " " + HttpReason(Answer.Status) +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(Answer.Body.size()) + "\r\n" +
      Answer.Headers + "Connection: close\r\n\r\n";
  // Trickle sends the head at once, then the body one byte at a time with Delay after each byte.
  // It stops as soon as a send or a pause fails.
  if (S.Kind == TScript::TKind::Trickle) {
    if (!SendAll(Fd, Head)) return;
    for (char C : Answer.Body)
      if (!SendAll(Fd, std::string(1, C)) || !Pause(Fd, S.Delay)) return;
    return;
  }
  // The result of the final send is ignored; the worker closes the descriptor either way.
  SendAll(Fd, Head + Answer.Body);
}

// ---- The service.

TFakeLrclib::TAnswer TFakeLrclib::Serve(const TRequest& R) {
  // Routes on exact method and path. A path of /api/get/ followed by text is a lookup by id, with
  // the nine characters of the prefix cut off.
  if (R.Method == "GET" && R.Path == "/api/search") return Search(R);
  if (R.Method == "GET" && R.Path == "/api/get") return Get(R);
  if (R.Method == "GET" && R.Path.rfind("/api/get/", 0) == 0) return GetById(R.Path.substr(9));
  if (R.Method == "POST" && R.Path == "/api/request-challenge") return Challenge();
  if (R.Method == "POST" && R.Path == "/api/publish") return Publish(R);
  return {404, Error(404, "NotFound", "No such route"), ""};
}

// All query values are normalized first. With q, a record matches when each word of q occurs as a
// substring of its normalized track, artist and album joined by spaces. Without q, track_name,
// artist_name and album_name must each find their words in their own field, and an absent one
// always holds. Results come in insertion order, at most FSearchLimit of them.
TFakeLrclib::TAnswer TFakeLrclib::Search(const TRequest& R) {
  auto Field = [&](const char* K) {
    const auto It = R.Query.find(K);
    return It == R.Query.end() ? std::string() : Normalize(It->second);
  };
  const std::string Q = Field("q"), Track = Field("track_name"), Artist = Field("artist_name"),
                    Album = Field("album_name");
  if (Q.empty() && Track.empty())
    return {400, Error(400, "ValidationError", "Either q or track_name must be present"), ""};
  auto Holds = [](const std::string& In, const std::string& Words) {
    std::size_t I = 0;
    while (I < Words.size()) {
      const std::size_t E = std::min(Words.find(' ', I), Words.size());
      if (In.find(Words.substr(I, E - I)) == std::string::npos) return false;
      I = E + 1;
    }
    return true;
  };
  json List = json::array();
  std::lock_guard Lock(FMutex);
  for (const TRecord& Rec : FRecords) {
    if (List.size() >= FSearchLimit) break;
    const std::string T = Normalize(Rec.TrackName), A = Normalize(Rec.ArtistName), L = Normalize(Rec.AlbumName);
    const bool Fits =
        !Q.empty() ? Holds(T + " " + A + " " + L, Q) : Holds(T, Track) && Holds(A, Artist) && Holds(L, Album);
    if (Fits) List.push_back(ToJson(Rec));
  }
  return {200, List.dump(), ""};
}

TFakeLrclib::TAnswer TFakeLrclib::Get(const TRequest& R) {
  auto Field = [&](const char* K) {
    const auto It = R.Query.find(K);
    return It == R.Query.end() ? std::optional<std::string>() : std::optional(It->second);
  };
  const auto Track = Field("track_name"), Artist = Field("artist_name"), Album = Field("album_name"),
             Duration = Field("duration");
  // A duration, when given, must parse to 1..3600 seconds. Text that does not parse reads as 0 and
  // is refused.
  if (!Track || !Artist || Track->empty() || Artist->empty())
    return {400, Error(400, "ValidationError", "track_name and artist_name are required"), ""};
  double Seconds = 0;
  if (Duration) {
    Seconds = std::atof(Duration->c_str());
    if (Seconds < 1 || Seconds > 3600)
      return {400, Error(400, "ValidationError", "duration must be between 1 and 3600"), ""};
  }
  std::lock_guard Lock(FMutex);
  // Looks up the name index with the same normalized key that Add builds. Returns the first record
  // whose normalized album matches, or any album when none is given, and whose duration is within
  // 2 s of the request; 180 matches a record of 181.5.
  const auto [From, To] = FByName.equal_range(Normalize(*Track) + "\n" + Normalize(*Artist));
  for (auto It = From; It != To; ++It) {
    const TRecord& Rec = FRecords[It->second];
    if ((!Album || Album->empty() || Normalize(Rec.AlbumName) == Normalize(*Album)) &&
        (!Duration || std::fabs(Rec.Duration - Seconds) <= 2))
      return {200, ToJson(Rec).dump(), ""};
  }
  return {404, Error(404, "TrackNotFound", "Failed to find specified track"), ""};
}

// Compares each id's decimal text with the path's tail, so "042" or a trailing slash finds
// nothing.
TFakeLrclib::TAnswer TFakeLrclib::GetById(const std::string& Id) {
  std::lock_guard Lock(FMutex);
  for (const TRecord& Rec : FRecords)
    if (std::to_string(Rec.Id) == Id) return {200, ToJson(Rec).dump(), ""};
  return {404, Error(404, "TrackNotFound", "Failed to find specified track"), ""};
}

// Without a set prefix, each challenge gets a new one: the first 16 bytes of SHA-256 over the port
// and a running counter, as 32 hex digits. Every prefix issued, whether set or generated, is
// remembered for Publish.
TFakeLrclib::TAnswer TFakeLrclib::Challenge() {
  std::lock_guard Lock(FMutex);
  std::string Prefix = FPrefix;
  if (Prefix.empty()) {
    const std::string Seed = std::to_string(FPort) + "/" + std::to_string(++FChallenges);
    unsigned char D[32];
    SHA256(reinterpret_cast<const unsigned char*>(Seed.data()), Seed.size(), D);
    Prefix = Hex(D, 16);
  }
  FIssued.push_back(Prefix);
  return {200, json{{"prefix", Prefix}, {"target", FTarget}}.dump(), ""};
}

// The token is prefix:nonce. It is accepted only with a non-empty nonce, an issued prefix and a
// token not used before. The lowercase hex SHA-256 of prefix then nonce must also compare at or
// below the lowercased target as a string, which for hex of equal length is numeric order.
TFakeLrclib::TAnswer TFakeLrclib::Publish(const TRequest& R) {
  const std::string Token = R.Header("X-Publish-Token");
  const std::size_t Colon = Token.find(':');
  const std::string Prefix = Token.substr(0, Colon), Nonce = Colon == std::string::npos ? "" : Token.substr(Colon + 1);
  const TAnswer Incorrect = {400, Error(400, "IncorrectPublishToken", "The provided publish token is incorrect"), ""};
  std::lock_guard Lock(FMutex);
  if (Nonce.empty() || std::find(FIssued.begin(), FIssued.end(), Prefix) == FIssued.end() ||
      std::find(FUsedTokens.begin(), FUsedTokens.end(), Token) != FUsedTokens.end())
    return Incorrect;
  unsigned char D[32];
  const std::string Input = Prefix + Nonce;
  SHA256(reinterpret_cast<const unsigned char*>(Input.data()), Input.size(), D);
  if (Hex(D, 32) > Lower(FTarget)) return Incorrect;
  // The token is spent before the body is checked, so a valid token with a bad body cannot be
  // retried.
  FUsedTokens.push_back(Token);
  // Parsing does not throw here: invalid JSON yields a discarded value, which fails the object
  // check and gives the validation error.
  const json J = json::parse(R.Body, nullptr, false);
  if (!J.is_object() || !J.contains("trackName") || !J["trackName"].is_string() || !J.contains("artistName") ||
      !J["artistName"].is_string() || !J.contains("albumName") || !J["albumName"].is_string() ||
      !J.contains("duration") || !J["duration"].is_number())
    return {400, Error(400, "ValidationError", "trackName, artistName, albumName and duration are required"), ""};
  TRecord Rec;
  Rec.Id = FNextId++;
  Rec.TrackName = J["trackName"];
  Rec.ArtistName = J["artistName"];
  Rec.AlbumName = J["albumName"];
  Rec.Duration = J["duration"];
  if (J.contains("plainLyrics") && J["plainLyrics"].is_string()) Rec.Plain = J["plainLyrics"].get<std::string>();
  if (J.contains("syncedLyrics") && J["syncedLyrics"].is_string()) Rec.Synced = J["syncedLyrics"].get<std::string>();
  // Instrumental is derived: true when both lyrics are missing or empty.
  Rec.Instrumental = Rec.Plain.value_or("").empty() && Rec.Synced.value_or("").empty();
  FByName.emplace(Normalize(Rec.TrackName) + "\n" + Normalize(Rec.ArtistName), FRecords.size());
  FRecords.push_back(Rec);
  // A successful publish answers 201 with an empty body.
  return {201, "", ""};
}
