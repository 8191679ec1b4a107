/*
 * Serves HTTP on the loopback address and answers each request target by a route set in advance: a
 * whole page, an endless stream, silence, a body cut short, a dropped connection, a slow trickle
 * or raw text. The constructor starts Run on its own thread, and Run starts one thread per
 * accepted client running Handle. Routes and the request log are shared under FMutex, so a test
 * may change routes or read the log while clients are served. Handle logs each request before
 * answering and marks it ended through Finish. The destructor stops every thread through the stop
 * flag and the wake pipe.
 */
#include "common/testserver.h"
#include "serversocket.h"

#include "common/testpages.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

TTestServer::TTestServer() {
  FListen = ListenOnLoopback(16, FPort, FWake, "test server");
  FThread = std::thread([this] { Run(); });
}

TTestServer::~TTestServer() {
  FStop = true;
  (void)!::write(FWake[1], "x", 1);
  // Run is joined first, so FConnections no longer grows while its threads are joined.
  FThread.join();
  for (std::thread& T : FConnections) T.join();
  ::close(FListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

std::string TTestServer::Base() const { return "http://127.0.0.1:" + std::to_string(FPort); }

void TTestServer::Page(const std::string& Target, const std::string& Body) {
  std::lock_guard Lock(FMutex);
  // A later call for the same target replaces its route.
  FRoutes[Target] = Route(TKind::Page, Body);
}

void TTestServer::File(const std::string& Target, const std::string& Name) { Page(Target, ReadPage(Name)); }

void TTestServer::Endless(const std::string& Target) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = Route(TKind::Endless);
}

void TTestServer::Silent(const std::string& Target) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = Route(TKind::Silent);
}

void TTestServer::Stall(const std::string& Target, const std::string& Body, std::size_t Count) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = Route(TKind::Stall, Body, Count);
}

void TTestServer::Drop(const std::string& Target) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = Route(TKind::Drop);
}

void TTestServer::Trickle(const std::string& Target, const std::string& Body, std::chrono::milliseconds Interval,
                          std::size_t Step) {
  std::lock_guard Lock(FMutex);
  // Count holds the step; a Step of 0 is raised to 1 so the trickle still advances.
  TRoute R = Route(TKind::Trickle, Body, std::max<std::size_t>(Step, 1));
  R.Interval = Interval;
  FRoutes[Target] = R;
}

void TTestServer::Redirect(const std::string& Target, const std::string& Location, int Status) {
  // Each line in Headers must end in CR LF, as Handle puts them straight before "Connection:
  // close".
  Answer(Target, Status, "Moved", "Location: " + Location + "\r\n");
}

void TTestServer::Answer(const std::string& Target, int Status, const std::string& Body, const std::string& Headers) {
  std::lock_guard Lock(FMutex);
  TRoute R = Route(TKind::Page, Body);
  R.Status = Status;
  R.Headers = Headers;
  FRoutes[Target] = R;
}

void TTestServer::Raw(const std::string& Target, const std::string& Text) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = Route(TKind::Raw, Text);
}

std::vector<TTestServer::TRequest> TTestServer::Requests() const {
  std::lock_guard Lock(FMutex);
  return FLog;
}

std::vector<std::string> TTestServer::Targets() const {
  std::vector<std::string> T;
  for (const TRequest& R : Requests()) T.push_back(R.Target);
  return T;
}

void TTestServer::ClearLog() {
  std::lock_guard Lock(FMutex);
  FLog.clear();
}

// Index counts requests since the last ClearLog; the log is checked every 5 ms until Limit.
bool TTestServer::WaitForEnd(std::size_t Index, std::chrono::milliseconds Limit) const {
  const auto Until = std::chrono::steady_clock::now() + Limit;
  for (;;) {
    {
      std::lock_guard Lock(FMutex);
      if (Index < FLog.size() && FLog[Index].Ended) return true;
    }
    if (std::chrono::steady_clock::now() >= Until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TTestServer::Finish(std::size_t Index, std::size_t Sent, bool ClientClosed) {
  std::lock_guard Lock(FMutex);
  if (Index >= FLog.size()) return;  // the log was cleared meanwhile
  FLog[Index].Sent = Sent;
  FLog[Index].ClientClosed = ClientClosed;
  FLog[Index].Ended = true;
}

std::string TTestServer::ReadPage(const std::string& Name) { return ReadTestPage(Name); }

// An exact target wins; otherwise the first key in FRoutes' order that ends in '*' and whose text
// before the '*' starts Target, so "/find*" matches "/find?q=a" and "*" matches every target.
bool TTestServer::Find(const std::string& Target, TRoute& Route) const {
  std::lock_guard Lock(FMutex);
  if (auto It = FRoutes.find(Target); It != FRoutes.end()) {
    Route = It->second;
    return true;
  }
  for (const auto& [Key, R] : FRoutes)
    if (!Key.empty() && Key.back() == '*' && Target.compare(0, Key.size() - 1, Key, 0, Key.size() - 1) == 0) {
      Route = R;
      return true;
    }
  return false;
}

// True when Fd is ready for Events, or has hung up so the next send or recv fails; false on the
// stop flag, a wake byte or a poll error. The one-second timeout only rechecks FStop.
bool TTestServer::Wait(int Fd, short Events) const {
  pollfd P[2] = {{Fd, Events, 0}, {FWake[0], POLLIN, 0}};
  for (;;) {
    if (FStop) return false;
    const int N = ::poll(P, 2, 1000);
    if (N < 0 && errno != EINTR) return false;
    if (N > 0) return !(P[1].revents & POLLIN) && !FStop;
  }
}

bool TTestServer::SendAll(int Fd, const std::string& Data) const {
  std::size_t Sent = 0;
  while (Sent < Data.size()) {
    if (!Wait(Fd, POLLOUT)) return false;
    // MSG_NOSIGNAL turns a closed client into a failed send instead of SIGPIPE.
    const ssize_t N = ::send(Fd, Data.data() + Sent, Data.size() - Sent, MSG_NOSIGNAL);
    if (N <= 0) return false;
    Sent += static_cast<std::size_t>(N);
  }
  return true;
}

void TTestServer::WaitForClose(int Fd) const {
  char Buf[256];
  // Discards whatever the client sends until it closes or the server stops.
  while (Wait(Fd, POLLIN))
    if (::recv(Fd, Buf, sizeof Buf, 0) <= 0) return;
}

bool TTestServer::Pause(int Fd, std::chrono::milliseconds Interval) const {
  return PauseOnClient(Fd, FWake[0], FStop, Interval);
}

void TTestServer::Run() {
  while (Wait(FListen, POLLIN)) {
    const int Fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (Fd < 0) continue;
    std::lock_guard Lock(FMutex);
    FConnections.emplace_back([this, Fd] {
      Handle(Fd);
      ::close(Fd);
    });
  }
}

void TTestServer::Handle(int Fd) {
  std::string Head, Body;
  const auto Readable = [this, Fd] { return Wait(Fd, POLLIN); };
  if (!ReadRequest(Fd, Readable, 1 << 20, Head, Body)) return;
  // "GET /target HTTP/1.1"
  const std::size_t A = Head.find(' ');
  // For "GET /a?b HTTP/1.1", A is 3 and B is 8, giving the target "/a?b".
  const std::size_t B = Head.find(' ', A + 1);
  const std::string Target = Head.substr(A + 1, B - A - 1);
  std::size_t Index = 0;
  {
    std::lock_guard Lock(FMutex);
    // Taken under the same lock as the push, so Index names this request's entry.
    Index = FLog.size();
    FLog.push_back({Target, Head, Body});
  }
  std::size_t Sent = 0;
  bool Closed = false;
  TRoute Route;
  if (!Find(Target, Route)) {
    Route = TTestServer::Route(TKind::Page, "Not found");
    Route.Status = 404;
  }
  // Content-Length always states the whole body, even where Stall or Trickle send less of it.
  const auto Header = [&Route](std::size_t Length) {
    return "HTTP/1.1 " + std::to_string(Route.Status) + " " + HttpReason(Route.Status) +
           "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(Length) + "\r\n" + Route.Headers +
           "Connection: close\r\n\r\n";
  };
  switch (Route.Kind) {
    case TKind::Page:
      if (SendAll(Fd, Header(Route.Body.size()) + Route.Body)) Sent = Route.Body.size();
      break;
    case TKind::Endless: {
      // No Content-Length here: the chunk of about 64 KiB is sent again and again until a send
      // fails.
      if (!SendAll(Fd,
                   "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                   "<TABLE><TR><TH>Artist</TH></TR>\r\n"))
        break;
      std::string Chunk;
      while (Chunk.size() < 65536)
        Chunk += "<TR><TD><A HREF=\"/a\">A</A></TD><TD><A HREF=\"/b\">B</A></TD><TD><A HREF=\"/c\">C</A></TD></TR>\r\n";
      while (SendAll(Fd, Chunk)) Sent += Chunk.size();
      // Closed means the client ended the exchange rather than the server stopping.
      Closed = !FStop;
      break;
    }
    case TKind::Silent:
      WaitForClose(Fd);
      Closed = !FStop;
      break;
    case TKind::Stall:
      if (SendAll(Fd, Header(Route.Body.size()) + Route.Body.substr(0, Route.Count))) {
        // Sent counts only the body bytes, at most Count.
        Sent = std::min(Route.Count, Route.Body.size());
        WaitForClose(Fd);
        Closed = !FStop;
      }
      break;
    case TKind::Trickle:
      if (!SendAll(Fd, Header(Route.Body.size()))) break;
      // With a 10-byte body and a step of 4, this sends 4, pauses, sends 4, pauses, then sends 2,
      // with no pause after the last piece.
      while (Sent < Route.Body.size()) {
        const std::size_t N = std::min(Route.Count, Route.Body.size() - Sent);
        if (!SendAll(Fd, Route.Body.substr(Sent, N))) break;
        Sent += N;
        if (Sent < Route.Body.size() && !Pause(Fd, Route.Interval)) {
          Closed = !FStop;
          break;
        }
      }
      break;
    case TKind::Raw:
      // The text is the whole answer, with no status line or headers added, and Sent stays 0.
      SendAll(Fd, Route.Body);
      break;
    case TKind::Drop:
      break;
  }
  // Every request that was logged reaches here, so WaitForEnd sees it end.
  Finish(Index, Sent, Closed);
}
