/*
 * Serves canned HTTP answers on the loopback address from one background thread, one connection at
 * a time. The constructor binds to a port the kernel picks, reads it back, makes a wake pipe and
 * starts Run. Run accepts a connection, and Handle reads the request head, logs it, finds its
 * route and answers according to the route's kind. Route setters and log readers run on the test
 * thread and share FRoutes and FLog with the server thread under FMutex. Every blocking step goes
 * through Wait, so the destructor's stop flag and pipe write end any wait and let the join finish.
 */
#include "testserver.h"

#include "testpages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>

TTestServer::TTestServer() {
  // Requests to this server never go through a proxy of the environment.
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in Addr{};
  Addr.sin_family = AF_INET;
  Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname then writes the chosen one back into
  // Addr for FPort.
  Addr.sin_port = 0;
  socklen_t Len = sizeof Addr;
  // The first failing step throws; the thread starts only after every step has succeeded.
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) != 0 ||
      ::listen(FListen, 16) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&Addr), &Len) != 0 ||
      ::pipe2(FWake, O_CLOEXEC) != 0)
    throw std::runtime_error("test server: no socket");
  FPort = ntohs(Addr.sin_port);
  FThread = std::thread([this] { Run(); });
}

TTestServer::~TTestServer() {
  // FStop is set before the pipe byte, so a Wait woken by the pipe sees the flag and returns
  // false, and Run leaves its loop even while a handler is mid-answer.
  FStop = true;
  (void)!::write(FWake[1], "x", 1);
  FThread.join();
  ::close(FListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

std::string TTestServer::Base() const { return "http://127.0.0.1:" + std::to_string(FPort); }

void TTestServer::Page(const std::string& Target, const std::string& Body) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = {TKind::Page, Body};
}

void TTestServer::File(const std::string& Target, const std::string& Name) { Page(Target, ReadPage(Name)); }

void TTestServer::Endless(const std::string& Target) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = {TKind::Endless, {}};
}

void TTestServer::Silent(const std::string& Target) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = {TKind::Silent, {}};
}

void TTestServer::Stall(const std::string& Target, const std::string& Body, std::size_t Count) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = {TKind::Stall, Body, Count};
}

void TTestServer::Drop(const std::string& Target) {
  std::lock_guard Lock(FMutex);
  FRoutes[Target] = {TKind::Drop, {}};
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

std::string TTestServer::ReadPage(const std::string& Name) { return ReadTestPage(Name); }

// An exact key wins; otherwise the first key ending in "*" whose prefix starts the target wins, in
// the map's sorted order. Example: for "/abc", "/a*" compares the first two characters "/a" and
// matches, and it wins over "/ab*" because '*' sorts before 'b'.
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

bool TTestServer::Wait(int Fd, short Events) const {
  // The wake pipe's byte is never read, so once the destructor writes it every later Wait returns
  // false at once.
  pollfd P[2] = {{Fd, Events, 0}, {FWake[0], POLLIN, 0}};
  for (;;) {
    if (FStop) return false;
    // The one-second timeout makes the loop recheck FStop at least once a second; EINTR just polls
    // again.
    const int N = ::poll(P, 2, 1000);
    if (N < 0 && errno != EINTR) return false;
    // Also true when Fd reports an error or hang-up; the following recv or send then fails and
    // ends the caller.
    if (N > 0) return !(P[1].revents & POLLIN) && !FStop;
  }
}

bool TTestServer::SendAll(int Fd, const std::string& Data) const {
  std::size_t Sent = 0;
  while (Sent < Data.size()) {
    if (!Wait(Fd, POLLOUT)) return false;
    // send may take only part of the data, so the loop resumes at Sent; MSG_NOSIGNAL turns a write
    // to a closed peer into an error instead of SIGPIPE.
    const ssize_t N = ::send(Fd, Data.data() + Sent, Data.size() - Sent, MSG_NOSIGNAL);
    if (N <= 0) return false;
    Sent += static_cast<std::size_t>(N);
  }
  return true;
}

void TTestServer::WaitForClose(int Fd) const {
  char Buf[256];
  while (Wait(Fd, POLLIN))
    if (::recv(Fd, Buf, sizeof Buf, 0) <= 0) return;
}

void TTestServer::Run() {
  while (Wait(FListen, POLLIN)) {
    const int Fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (Fd < 0) continue;
    Handle(Fd);
    ::close(Fd);
  }
}

void TTestServer::Handle(int Fd) {
  std::string Head;
  char Buf[4096];
  // A client that closes before the blank line, or a stop, ends the handler without a log entry.
  while (Head.find("\r\n\r\n") == std::string::npos) {
    if (!Wait(Fd, POLLIN)) return;
    const ssize_t N = ::recv(Fd, Buf, sizeof Buf, 0);
    if (N <= 0) return;
    Head.append(Buf, static_cast<std::size_t>(N));
  }
  // Drops anything after the headers but keeps the last header's CRLF: "GET /a HTTP/1.1\r\nHost:
  // x\r\n\r\n" keeps "...Host: x\r\n", so every header line ends in "\r\n".
  Head.resize(Head.find("\r\n\r\n") + 2);
  // "GET /target HTTP/1.1"
  const std::size_t A = Head.find(' ');
  const std::size_t B = Head.find(' ', A + 1);
  const std::string Target = Head.substr(A + 1, B - A - 1);
  {
    std::lock_guard Lock(FMutex);
    // Logged before the route lookup, so unknown targets and dropped connections appear in the log
    // too.
    FLog.push_back({Target, Head});
  }
  TRoute Route;
  if (!Find(Target, Route)) {
    SendAll(Fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
    return;
  }
  const auto Header = [](std::size_t Length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(Length) +
           "\r\nConnection: close\r\n\r\n";
  };
  switch (Route.Kind) {
    case TKind::Page:
      SendAll(Fd, Header(Route.Body.size()) + Route.Body);
      break;
    case TKind::Endless: {
      // No Content-Length is sent, so the body ends only when the connection closes.
      if (!SendAll(Fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                       "<TABLE><TR><TH>Artist</TH></TR>\r\n"))
        break;
      std::string Chunk;
      // One block of at least 64 KiB of rows is sent over and over until a send fails, once the
      // client closes or the server stops.
      while (Chunk.size() < 65536)
        Chunk += "<TR><TD><A HREF=\"/a\">A</A></TD><TD><A HREF=\"/b\">B</A></TD><TD><A HREF=\"/c\">C</A></TD></TR>\r\n";
      while (SendAll(Fd, Chunk)) {
      }
      break;
    }
    case TKind::Silent:
      WaitForClose(Fd);
      break;
    case TKind::Stall:
      // The header announces the whole body, but only its first Count bytes go out; then the
      // connection is held until the client closes.
      if (SendAll(Fd, Header(Route.Body.size()) + Route.Body.substr(0, Route.Count))) WaitForClose(Fd);
      break;
    case TKind::Drop:
      // Returns at once; Run then closes the connection without any answer.
      break;
  }
}
