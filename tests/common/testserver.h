// A small HTTP server for the lyrics search tests: listens on 127.0.0.1 at a
// port the system picks, answers every connection on a thread of its own, and
// logs every request. Routes answer with a page or with a hostile behaviour.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TTestServer {
 public:
  struct TRequest {
    std::string Target;         // path and query as sent
    std::string Head;           // request line and headers
    std::string Body;           // what came behind the headers (Content-Length)
    std::size_t Sent = 0;       // bytes of the answer's body sent
    bool Ended = false;         // the server is done with the connection
    bool ClientClosed = false;  // ... because the client went away first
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
  // Announces Body, then sends it Step bytes at a time, one step per Interval.
  void Trickle(const std::string& Target, const std::string& Body, std::chrono::milliseconds Interval,
               std::size_t Step = 1);
  // Answers Status with a Location header and a short body.
  void Redirect(const std::string& Target, const std::string& Location, int Status = 302);
  // Answers with Status, Body and extra header lines ("Name: value\r\n"...).
  void Answer(const std::string& Target, int Status, const std::string& Body, const std::string& Headers = {});
  // Sends Text as it stands (no status line of its own), then closes.
  void Raw(const std::string& Target, const std::string& Text);

  std::vector<TRequest> Requests() const;
  std::vector<std::string> Targets() const;
  void ClearLog();
  // Waits until the server is done with request Index (false when it is not
  // within Limit).
  bool WaitForEnd(std::size_t Index, std::chrono::milliseconds Limit) const;

  static std::string ReadPage(const std::string& Name);

 private:
  enum class TKind { Page, Endless, Silent, Stall, Drop, Trickle, Raw };
  struct TRoute {
    TKind Kind;
    std::string Body;
    std::size_t Count = 0;
    std::chrono::milliseconds Interval{0};
    int Status = 200;
    std::string Headers;
  };
  static TRoute Route(TKind Kind, const std::string& Body = {}, std::size_t Count = 0) {
    TRoute R;
    R.Kind = Kind;
    R.Body = Body;
    R.Count = Count;
    return R;
  }

  void Run();
  void Handle(int Fd);
  // Lets Interval pass; false when the client closed meanwhile (or the server stops).
  bool Pause(int Fd, std::chrono::milliseconds Interval) const;
  void Finish(std::size_t Index, std::size_t Sent, bool ClientClosed);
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
  std::vector<std::thread> FConnections;  // one per connection, joined at the end
};
