// A small HTTP server for the lyrics search tests: listens on 127.0.0.1 at a
// port the system picks, answers one connection at a time from a thread, and
// logs every request. Routes answer with a page or with a hostile behaviour.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TTestServer {
 public:
  struct TRequest {
    std::string Target;  // path and query as sent
    std::string Head;    // request line and headers
  };

  TTestServer();
  ~TTestServer();
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string Base() const;

  // Target: path and query exactly as requested; a target ending in "*"
  // matches every target that starts with the rest.
  void Page(const std::string& Target, const std::string& Body);
  // A page from tests/lyricsclient/pages/.
  void File(const std::string& Target, const std::string& Name);
  // Headers without a length, then body text until the client goes away.
  void Endless(const std::string& Target);
  // Takes the request and never answers.
  void Silent(const std::string& Target);
  // Announces Body but sends only its first Count bytes, then nothing.
  void Stall(const std::string& Target, const std::string& Body, std::size_t Count);
  // Closes the connection without an answer.
  void Drop(const std::string& Target);

  std::vector<TRequest> Requests() const;
  std::vector<std::string> Targets() const;
  void ClearLog();

  static std::string ReadPage(const std::string& Name);

 private:
  enum class TKind { Page, Endless, Silent, Stall, Drop };
  struct TRoute {
    TKind Kind;
    std::string Body;
    std::size_t Count = 0;
  };

  void Run();
  void Handle(int Fd);
  bool Find(const std::string& Target, TRoute& Route) const;
  // Waits for Fd to be readable (or writable); false when the server stops.
  bool Wait(int Fd, short Events) const;
  bool SendAll(int Fd, const std::string& Data) const;
  void WaitForClose(int Fd) const;

  int FListen = -1;
  int FWake[2] = {-1, -1};
  int FPort = 0;
  std::atomic<bool> FStop{false};
  mutable std::mutex FMutex;
  std::map<std::string, TRoute> FRoutes;
  std::vector<TRequest> FLog;
  std::thread FThread;
};
