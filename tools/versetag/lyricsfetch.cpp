// versetag lyrics-fetch: asks LRCLIB for the lyrics of whole folders of
// tracks, several requests at a time, and with --write stores them in the
// tracks that have none.
//
// Each track is read (title, artist, album, lyrics, length) without holding
// it, asked for with /api/get, and written only after it was read again under
// its lock and found unchanged. Tag reads and saves take turns (the tag store
// keeps process-wide state); the requests run in parallel. Results are
// printed in the order of the tracks, holding only those that finished ahead
// of a slow one.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "lyricsclient/lrclib.h"
#include "lyricsclient/lrclibtext.h"
#include "support/codepage.h"
#include "support/strutil.h"
#include "tags/tracklength.h"
#include "tools/versetag/common.h"

namespace versetag {

namespace {

using Clock = std::chrono::steady_clock;
using namespace lyrics;

// A busy service is asked again this many times before the track fails.
constexpr int kBusyTries = 5;
// Without a Retry-After, a busy service is given this long.
constexpr std::chrono::seconds kBusyWait{5};
// Results held for printing while an earlier track is still asked.
constexpr std::size_t kWindowPerJob = 64;

struct TResult {
  std::string File;
  std::string Status;   // found, written, not-found, instrumental, skipped, error
  bool Synced = false;  // the lyrics found (or written) are synced
  std::int64_t Id = 0;  // 0: no record
  std::string Message;  // why skipped, not found or failed; notes
};

bool HasWords(const TStrings& Lines) {
  return std::any_of(Lines.begin(), Lines.end(), [](const std::string& L) { return !TrimStr(L).empty(); });
}

// When requests may go out again after the service said it was busy.
class TBusyGate {
 public:
  void WaitTurn() {
    std::unique_lock Lock(FMutex);
    while (Clock::now() < FNotBefore) FChanged.wait_until(Lock, FNotBefore);
  }
  void Busy(std::chrono::seconds Wait) {
    std::lock_guard Lock(FMutex);
    FNotBefore = std::max(FNotBefore, Clock::now() + Wait);
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  Clock::time_point FNotBefore{};
};

struct TShared {
  const FetchOptions& Options;
  lrclib::TClient Client;
  std::mutex TagMutex;  // reads and saves of tracks
  TBusyGate Gate;
};

TResult FetchOne(const std::string& File, TShared& S) {
  TResult R{File, "error", false, 0, ""};
  const FetchOptions& O = S.Options;
  lrclib::TTrackQuery Query;
  TFileIdentity Before;
  {
    std::lock_guard Lock(S.TagMutex);
    Track T;
    // The identity before the read: a change from here on refuses the write.
    const bool Known = FileIdentity(File, Before);
    T.Load(File, false);
    if (!Known) throw Failure{"cannot open " + Quoted(File) + ": " + SysError(errno)};
    Query.Title = TrimStr(AnsiToUtf8(T.Tag.ID3Title()));
    Query.Artist = TrimStr(AnsiToUtf8(T.Tag.ID3Artist()));
    Query.Album = TrimStr(AnsiToUtf8(T.Tag.ID3Album()));
    if (Query.Title.empty() || Query.Artist.empty()) {
      R.Status = "skipped";
      R.Message = Query.Title.empty() ? "no title" : "no artist";
      return R;
    }
    if (HasWords(T.Tags.Lyrics) && !O.Overwrite) {
      R.Status = "skipped";
      R.Message = "has lyrics";
      return R;
    }
    TTrackLength Length;
    if (MP3TrackLength(File, Length)) Query.Seconds = static_cast<int>((Length.Ms + 500) / 1000);
  }

  lrclib::TRecord Record;
  lrclib::TOutcome Got;
  for (int Try = 1;; ++Try) {
    S.Gate.WaitTurn();
    Got = lrclib::Get(S.Client, Query, Record);
    if (Got.Failure != lrclib::TFailure::Busy || Try == kBusyTries) break;
    S.Gate.Busy(Got.RetryAfter.count() > 0 ? Got.RetryAfter : kBusyWait);
  }
  if (Got.Failure == lrclib::TFailure::NotFound) {
    R.Status = "not-found";
    return R;
  }
  if (!Got) {
    R.Message = Got.Text;
    return R;
  }
  R.Id = Record.Id;
  if (Record.IsInstrumental()) {
    R.Status = "instrumental";
    return R;
  }
  R.Synced = Record.HasSynced();
  if (O.SyncedOnly && !R.Synced) {
    R.Status = "not-found";
    R.Message = "no synced lyrics";
    return R;
  }
  R.Status = "found";
  if (!O.Write) return R;

  std::size_t Lost = 0, Size = 0;
  TStrings Lines;
  for (const std::string& L :
       R.Synced ? lrclib::SyncedToLines(Record.SyncedLyrics) : lrclib::PlainToLines(Record.PlainLyrics)) {
    std::size_t LineLost = 0;
    Lines.push_back(Utf8ToAnsi(L, &LineLost));
    Lost += LineLost;
    Size += Lines.back().size() + 2;
  }
  R.Status = "error";
  if (Size > kLyrics3MaxField) {
    R.Message = "the lyrics take " + std::to_string(Size) + " bytes, a Lyrics3 field holds at most " +
                std::to_string(kLyrics3MaxField) + "; nothing written";
    return R;
  }
  std::lock_guard Lock(S.TagMutex);
  Track T;
  T.Load(File, true);  // held from here through the save
  if (!(T.ReadAs == Before))
    throw Failure{"cannot write the tag of " + Quoted(File) +
                  ": it was changed by another program since it was read; nothing written"};
  T.Tags.Lyrics = std::move(Lines);
  T.Save(2, true);
  R.Status = "written";
  if (Lost > 0)
    R.Message =
        std::to_string(Lost) + " character(s) not in code page " + std::to_string(AnsiCodePage()) + ", replaced by '?'";
  return R;
}

// "FILE: found synced (id 123), written", "FILE: skipped (has lyrics)", ...
std::string TextLine(const TResult& R) {
  const std::string Id = R.Id ? "id " + std::to_string(R.Id) : "";
  std::string L = R.File + ": ";
  if (R.Status == "error") return L + "error: " + R.Message;
  if (R.Status == "found" || R.Status == "written") {
    L += std::string("found ") + (R.Synced ? "synced" : "plain") + " (" + Id + ")";
    if (R.Status == "written") L += ", written";
    return R.Message.empty() ? L : L + "; " + R.Message;
  }
  L += R.Status == "not-found" ? "not found" : R.Status;
  const std::string Notes = R.Message + (R.Message.empty() || Id.empty() ? "" : ", ") + Id;
  return Notes.empty() ? L : L + " (" + Notes + ")";
}

std::string JsonLine(const TResult& R) {
  nlohmann::ordered_json J;
  J["file"] = R.File;
  J["status"] = R.Status;
  J["synced"] = R.Id && R.Status != "instrumental" ? nlohmann::ordered_json(R.Synced) : nlohmann::ordered_json();
  J["id"] = R.Id ? nlohmann::ordered_json(R.Id) : nlohmann::ordered_json();
  J["message"] = R.Message;
  return J.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The line on a terminal's standard error that follows the work.
class TProgress {
 public:
  explicit TProgress(std::size_t Total) : FTotal(Total), FShown(::isatty(2)), FStart(Clock::now()) {}
  void Count(const TResult& R) {
    ++FDone;
    FFound += R.Status == "found" || R.Status == "written";
    FWritten += R.Status == "written";
    FFailed += R.Status == "error";
  }
  // Before a result line: the progress line goes.
  void Clear() {
    if (FDrawn) std::fputs("\r\033[K", stderr);
    FDrawn = false;
  }
  void Draw() {
    if (!FShown) return;
    const auto Now = Clock::now();
    if (FDrawn && Now - FLast < std::chrono::milliseconds(100)) return;
    FLast = Now;
    const double Seconds = std::chrono::duration<double>(Now - FStart).count();
    std::fprintf(stderr, "\r\033[K%s: %zu/%zu tracks, %zu found, %zu written, %zu failed, %.1f tracks/s", kProg, FDone,
                 FTotal, FFound, FWritten, FFailed, Seconds > 0 ? static_cast<double>(FDone) / Seconds : 0.0);
    std::fflush(stderr);
    FDrawn = true;
  }

 private:
  std::size_t FTotal, FDone = 0, FFound = 0, FWritten = 0, FFailed = 0;
  bool FShown, FDrawn = false;
  Clock::time_point FStart, FLast{};
};

}  // namespace

int RunLyricsFetch(const FetchOptions& O) {
  const auto Server = lrclib::ServerOf(O.Server);
  if (!Server) {
    Error("--server: " + Quoted(O.Server) + " is no http or https address");
    return 2;
  }
  int Failed = 0;
  bool Many = false;
  const std::vector<std::string> Files = CollectTracks(O.Files, Failed, Many);
  // Saves cut short earlier are completed before any thread opens a track.
  TMP3TagFile::RecoverInterruptedSaves();

  TShared S{O, lrclib::TClient{*Server, nullptr, {}}, {}, {}};
  const std::size_t Jobs = static_cast<std::size_t>(std::clamp(O.Jobs, 1, 8));
  const std::size_t Window = kWindowPerJob * Jobs;
  std::mutex Mutex;
  std::condition_variable Changed;
  std::map<std::size_t, TResult> Ready;  // finished, not yet printed
  std::size_t Next = 0, Printed = 0;

  auto Work = [&] {
    for (;;) {
      std::size_t I;
      {
        std::unique_lock Lock(Mutex);
        Changed.wait(Lock, [&] { return Next >= Files.size() || Next < Printed + Window; });
        if (Next >= Files.size()) return;
        I = Next++;
      }
      TResult R;
      try {
        R = FetchOne(Files[I], S);
      } catch (const Failure& F) {
        R = {Files[I], "error", false, 0, F.Message};
      } catch (const std::exception& E) {
        R = {Files[I], "error", false, 0, "cannot handle " + Quoted(Files[I]) + ": " + E.what()};
      }
      {
        std::lock_guard Lock(Mutex);
        Ready.emplace(I, std::move(R));
      }
      Changed.notify_all();
    }
  };
  std::vector<std::thread> Threads;
  for (std::size_t K = 0; K < std::min(Jobs, std::max<std::size_t>(Files.size(), 1)); ++K) Threads.emplace_back(Work);

  TProgress Progress(Files.size());
  std::string Out;
  while (Printed < Files.size()) {
    std::vector<TResult> Batch;
    {
      std::unique_lock Lock(Mutex);
      Changed.wait_for(Lock, std::chrono::milliseconds(100), [&] { return Ready.count(Printed) > 0; });
      for (auto It = Ready.find(Printed); It != Ready.end(); It = Ready.find(Printed)) {
        Batch.push_back(std::move(It->second));
        Ready.erase(It);
        ++Printed;
      }
    }
    if (!Batch.empty()) {
      Changed.notify_all();  // room in the window
      Progress.Clear();
      Out.clear();
      for (const TResult& R : Batch) {
        Progress.Count(R);
        Failed += R.Status == "error";
        Out += O.Json ? JsonLine(R) : TextLine(R);
        Out += '\n';
      }
      std::cout << Out << std::flush;
    }
    Progress.Draw();
  }
  for (std::thread& T : Threads) T.join();
  Progress.Clear();
  return Failed ? 1 : 0;
}

}  // namespace versetag
