// A fake LRCLIB service for tests and benchmarks: an HTTP server on
// 127.0.0.1 (a port the system picks) that keeps records and answers the
// service's requests as the service does: search, get by names and length
// (names compared after normalising, length within 2 s), get by id, the
// publish challenge and the publish (the token checked and usable once).
// Scripted answers take the place of the service for chosen paths, for a
// number of requests or for all of them: a status with a body and headers, a
// delay, a trickle, silence, or a dropped connection.
//
//   TFakeLrclib Fake;
//   Fake.Add({0, "Blue Sky", "Red River", "First Light", 187, false, "Boats", "[00:04.70] Boats\n"});
//   Fake.Script("/api/get", TFakeLrclib::TScript::Reply(429, "{}", "Retry-After: 1\r\n").Only(2));
//   ... requests to Fake.Base() ...
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TFakeLrclib {
 public:
  struct TRecord {
    std::int64_t Id = 0;  // 0: the next free id
    std::string TrackName, ArtistName, AlbumName;
    double Duration = 0;
    bool Instrumental = false;
    std::optional<std::string> Plain, Synced;  // nothing: null
  };

  struct TScript {
    enum class TKind { Answer, Trickle, Silent, Drop };
    TKind Kind = TKind::Answer;
    int Status = 200;
    std::string Body;
    std::string Headers;                 // "Name: value\r\n" lines
    std::chrono::milliseconds Delay{0};  // before the answer (Trickle: between bytes)
    std::size_t Times = SIZE_MAX;        // requests it answers; then the service answers again

    static TScript Reply(int Status, std::string Body, std::string Headers = {});
    static TScript Silent();  // takes the request and never answers
    static TScript Drop();    // closes the connection without an answer
    // Announces Body, then sends it a byte at a time, one byte per Interval.
    static TScript Trickle(std::string Body, std::chrono::milliseconds Interval);
    TScript After(std::chrono::milliseconds Time) const;  // the answer only after Time
    TScript Only(std::size_t Count) const;                // for Count requests
  };

  struct TRequest {
    std::string Method, Target, Path;          // Path: the target without its query
    std::map<std::string, std::string> Query;  // decoded
    std::string Head, Body;
    std::chrono::steady_clock::time_point At;
    std::string Header(const std::string& Name) const;  // case-insensitive; empty when absent
  };

  // Workers: connections answered at the same time.
  explicit TFakeLrclib(int Workers = 8);
  ~TFakeLrclib();
  TFakeLrclib(const TFakeLrclib&) = delete;
  TFakeLrclib& operator=(const TFakeLrclib&) = delete;

  std::string Base() const;  // "http://127.0.0.1:PORT"

  // Adds a record; returns its id.
  std::int64_t Add(TRecord Record);
  // Records from the service's JSON form (an array of records).
  void AddJson(const std::string& Json);
  std::vector<TRecord> Records() const;
  // Records a search lists at most (the service: 20).
  void SetSearchLimit(std::size_t Limit);
  // The challenge: a fixed prefix (empty: a new one for every challenge) and
  // the target, 64 hex digits (default: about one nonce in 16 solves).
  void SetChallenge(const std::string& Prefix, const std::string& Target);

  // Requests whose path starts with Path get Script instead of the service's
  // answer (the latest script for a path wins).
  void Script(const std::string& Path, TScript Script);
  // Called for every request on the server's thread before it is answered.
  void OnRequest(std::function<void(const TRequest&)> Hook);
  // Keeps no request log (long benchmarks).
  void SetLogging(bool Log);

  std::vector<TRequest> Requests() const;
  std::size_t RequestCount() const;
  void ClearLog();
  // The most requests that were being answered at the same time.
  int MostAtOnce() const;

  // The service's normalising of names: lower case, common accents folded,
  // punctuation to blanks, blanks collapsed.
  static std::string Normalize(const std::string& Name);

 private:
  struct TAnswer {
    int Status = 200;
    std::string Body;
    std::string Headers;
  };
  void Accept();
  void Work();
  void Handle(int Fd);
  TAnswer Serve(const TRequest& R);
  TAnswer Search(const TRequest& R);
  TAnswer Get(const TRequest& R);
  TAnswer GetById(const std::string& Id);
  TAnswer Challenge();
  TAnswer Publish(const TRequest& R);
  bool TakeScript(const std::string& Path, TScript& Out);
  bool Wait(int Fd, short Events, int TimeoutMs) const;
  bool SendAll(int Fd, const std::string& Data) const;
  bool Pause(int Fd, std::chrono::milliseconds Time) const;

  int FListen = -1;
  int FWake[2] = {-1, -1};
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FAcceptor;
  std::vector<std::thread> FWorkers;
  std::mutex FQueueMutex;
  std::condition_variable FQueued;
  std::deque<int> FQueue;

  mutable std::mutex FMutex;
  std::vector<TRecord> FRecords;
  std::multimap<std::string, std::size_t> FByName;  // normalised title and artist -> record
  std::int64_t FNextId = 1;
  std::size_t FSearchLimit = 20;
  std::string FPrefix;
  std::string FTarget = "0fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
  std::vector<std::string> FIssued;  // prefixes given out
  std::vector<std::string> FUsedTokens;
  std::vector<std::pair<std::string, TScript>> FScripts;
  std::function<void(const TRequest&)> FHook;
  bool FLogging = true;
  std::vector<TRequest> FLog;
  std::size_t FCount = 0;
  std::atomic<int> FBusy{0};
  std::atomic<int> FMostBusy{0};
  std::uint64_t FChallenges = 0;
};
