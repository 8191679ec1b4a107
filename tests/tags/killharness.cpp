// Kill harness: saves cut short every way a desk can cut them, then the next
// open. Every track must be exactly as before the save or exactly as after it
// (its audio byte for byte), and no journal may be left.
//
// Modes (all by default):
//   steps    in-process: SIGKILL, SIGTERM, SIGINT, SIGHUP, ENOSPC and EIO at every write, sync,
//            cut, create and remove of a save, and file-size limits
//   timed    versetag set killed (SIGKILL, SIGTERM, SIGINT) after a random 0-4 ms
//   strace   versetag set killed by strace at every call of the syscalls a save makes
//   race     two writers saving one track in loops (in-process and versetag)
//   front    in-process saves that also write the ID3v2 lyrics at the track's
//            start, alternating between a tag that fits in place (journaled) and
//            one that grows (a new file renamed over the track): cut at every
//            changing call as in steps, and killed (SIGKILL) at random instants
//   versetag-front  versetag set --id3v2-lyrics --lrc-file killed (SIGKILL, SIGTERM)
//            at random instants, in place and growing; its .lrc file must be the
//            old one or the new one, and no hidden file of it may be left
// The saves alternate between a large tag (about 180 KB of lyrics and
// information) and a small one. No journal and no unfinished new file may be
// left after the next open. Prints a summary; exits 1 when a file was damaged.
#include <CLI/CLI.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/posixfile.h"
#include "platform/tailjournal.h"
#include "tags/id3v2lyrics.h"
#include "tags/lrcsidecar.h"
#include "tags/tracktags.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// Rewrites a file in place (same inode, as a track edited by a player would be).
void WriteBytes(const std::string& P, const std::string& Bytes) {
  std::ofstream F(P, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// One of the two tags the saves alternate between; Round makes every save differ.
TTrackTags MakeTag(bool Large, int Round) {
  TTrackTags T;
  T.Title = (Large ? "Large tag, round " : "Small, round ") + std::to_string(Round);
  T.Artist = "Artist";
  T.Lyrics3Ver = 2;
  if (Large) {
    T.Author = "An author of some length, " + std::to_string(Round);
    for (int I = 0; I < 900; ++I) {
      T.Lyrics.push_back("[0" + std::to_string(I % 10) + ":1" + std::to_string(I % 10) + "]line " + std::to_string(I) +
                         " of round " + std::to_string(Round) + std::string(70, 'l'));
      T.Info.push_back("information " + std::to_string(I) + std::string(80, 'i'));
    }
    T.Images = {"cover.jpg\tFront cover\t[00:01]", "back.jpg\tBack"};
  } else {
    T.Lyrics = {"[00:01]small " + std::to_string(Round)};
  }
  return T;
}

// The ID3v2 lyrics of a front save: a few lines that fit the track's tag, or
// enough to make it grow.
std::vector<std::string> FrontLines(bool Large, int Round) {
  std::vector<std::string> L;
  for (int I = 0; I < (Large ? 400 : 12); ++I)
    L.push_back("[0" + std::to_string(I % 10) + ":1" + std::to_string(I % 10) + ".25]строка " + std::to_string(I) +
                " of round " + std::to_string(Round));
  return L;
}

// A version 2.3 tag with a title and Padding bytes of padding.
std::string FrontTag(std::size_t Padding) {
  std::string Frame =
      std::string("TIT2") + std::string(3, '\0') + "\x06" + std::string(2, '\0') + std::string(1, '\0') + "Title";
  const uint32_t Size = static_cast<uint32_t>(Frame.size() + Padding);
  std::string T = std::string("ID3\x03", 4) + std::string(2, '\0');
  for (int Shift = 21; Shift >= 0; Shift -= 7) T += static_cast<char>((Size >> Shift) & 0x7F);
  return T + Frame + std::string(Padding, '\0');
}

bool SaveInProcess(const std::string& Path, const TTrackTags& T, bool Sync,
                   TMP3TagWriteFile::TSaveError* Error = nullptr, const std::vector<std::string>* Front = nullptr) {
  TMP3TagWriteFile F;
  F.SetFileName(Path);
  TID3v2LyricsWriter Writer({Front ? *Front : std::vector<std::string>{}, true});
  if (Front) F.SetFrontBuilder(&Writer);
  F.SetSyncWrites(Sync);
  const bool Ok = SaveTrackTags(F, T);
  if (Error) *Error = F.LastSaveError();
  return Ok;
}

// The text files versetag reads for a tag set.
std::vector<std::string> VersetagArgs(const std::string& Dir, const TTrackTags& T, bool Sync) {
  auto Put = [&](const std::string& Name, const TStrings& Lines) {
    std::string Text;
    for (const auto& L : Lines) Text += L + "\n";
    WriteBytes(Dir + "/" + Name, Text);
    return Dir + "/" + Name;
  };
  std::vector<std::string> A = {"--codepage",
                                "1252",
                                "set",
                                "--title",
                                T.Title,
                                "--artist",
                                T.Artist,
                                "--author",
                                T.Author,
                                "--lyrics-file",
                                Put("lyrics.txt", T.Lyrics),
                                "--info-file",
                                Put("info.txt", T.Info)};
  for (const auto& I : T.Images) A.insert(A.end(), {"--image", I});
  if (T.Images.empty()) A.insert(A.end(), {"--image", ""});
  if (!Sync) A.push_back("--no-sync");
  return A;
}

pid_t Spawn(const std::vector<std::string>& Argv, bool Quiet = true) {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    if (Quiet) {
      const int Null = ::open("/dev/null", O_WRONLY);
      ::dup2(Null, 1);
      ::dup2(Null, 2);
    }
    std::vector<char*> A;
    for (const auto& S : Argv) A.push_back(const_cast<char*>(S.c_str()));
    A.push_back(nullptr);
    ::execvp(A[0], A.data());
    ::_exit(127);
  }
  return Pid;
}

int Wait(pid_t Pid) {
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return Status;
}

// What a save's cut call does: a signal (SIGKILL ends the save there, the
// others are handled after it), or a failure (ENOSPC, EIO) after which a
// write has written half its bytes, as on a disk that fills up midway.
TFaultAction CutBy(const std::string& How) {
  if (How == "SIGKILL") ::raise(SIGKILL);
  if (How == "SIGTERM") ::raise(SIGTERM);
  if (How == "SIGINT") ::raise(SIGINT);
  if (How == "SIGHUP") ::raise(SIGHUP);
  return {How == "ENOSPC" ? ENOSPC : How == "EIO" ? EIO : 0, true};
}

struct TStats {
  long Saves = 0, Killed = 0, Before = 0, After = 0, Damaged = 0, JournalsLeft = 0, Replayed = 0;
};

class THarness {
 public:
  std::string Dir, Track, Ref, Versetag;
  bool Sync = true;
  bool Verbose = false;
  std::mt19937 Rng{12345};
  std::map<std::string, TStats> Stats;
  long Replays = 0;

  // Journals beside the tracks and in the state folder.
  int JournalsLeft() const {
    int N = 0;
    for (const auto& Folder : {Dir, JournalFallbackFolder()}) {
      DIR* D = ::opendir(Folder.c_str());
      if (!D) continue;
      while (const dirent* E = ::readdir(D))
        if (std::string_view(E->d_name).find("vmjournal") != std::string_view::npos ||
            std::string_view(E->d_name).find("vmsave") != std::string_view::npos)
          ++N;
      ::closedir(D);
    }
    return N;
  }

  // The next open, as a new program would make it; then the file must be one
  // of the two states.
  void Check(const std::string& Mode, const std::string& Before, const std::string& After, const std::string& Case,
             bool MustBeBefore = false, bool MustBeAfter = false) {
    TStats& S = Stats[Mode];
    ++S.Saves;
    const long ReplaysBefore = Replays;
    TMP3TagFile::RecoverInterruptedSaves();
    TMP3TagFile Open;
    Open.SetFileName(Track);
    if (Open.OpenFile(true)) Open.CloseFile();
    S.Replayed += Replays - ReplaysBefore;
    const std::string Now = ReadBytes(Track);
    const int Left = JournalsLeft();
    const bool IsBefore = Now == Before, IsAfter = Now == After;
    const bool Bad = (!IsBefore && !IsAfter) || (MustBeBefore && !IsBefore) || (MustBeAfter && !IsAfter);
    if (IsAfter) ++S.After;
    if (IsBefore && !IsAfter) ++S.Before;
    if (Left) ++S.JournalsLeft;
    if (Bad || Left) {
      ++S.Damaged;
      std::size_t I = 0;
      while (I < Now.size() && I < Before.size() && I < After.size() && Now[I] == Before[I]) ++I;
      std::fprintf(stderr, "DAMAGED (%s, %s): size %zu (before %zu, after %zu), first change at %zu%s%s\n",
                   Mode.c_str(), Case.c_str(), Now.size(), Before.size(), After.size(), I, Left ? ", journal left" : "",
                   Bad && (IsBefore || IsAfter) ? ", wrong state" : "");
      // Go on from a known state.
      WriteBytes(Track, After);
      for (const auto& Folder : {Dir, JournalFallbackFolder()})
        for (const auto& E : fs::directory_iterator(Folder, fs::directory_options::skip_permission_denied))
          if (E.path().filename().string().find("vmjournal") != std::string::npos ||
              E.path().filename().string().find("vmsave") != std::string::npos)
            fs::remove(E.path());
    }
  }

  // The state after a save, made on a copy.
  std::string AfterInProcess(const std::string& Before, const TTrackTags& T,
                             const std::vector<std::string>* Front = nullptr) {
    WriteBytes(Ref, Before);
    if (!SaveInProcess(Ref, T, false, nullptr, Front)) std::fprintf(stderr, "reference save failed\n");
    return ReadBytes(Ref);
  }

  // The track before a front save of round R: even rounds have a tag with
  // room for the new lyrics, odd ones none or a small one, so that it grows.
  std::string FrontBefore(int R, const std::string& Tail) const {
    std::string Front = R % 2 == 0 ? FrontTag(48 * 1024) : R % 4 == 1 ? std::string() : FrontTag(16);
    return Front + FrontAudio + Tail;
  }
  // The tag area of a track saved by a front save.
  std::string TailOf(const std::string& After) const {
    const TID3v2Lyrics L = ParseID3v2Lyrics(After);
    return After.substr(static_cast<std::size_t>(L.Size) + FrontAudio.size());
  }

  // A save of T (with the ID3v2 lyrics Front, when given) cut at each of its
  // changing calls in turn, every way (see CutBy), each in a child process;
  // the calls are counted on the reference copy first. With RefuseJournal the
  // track's folder refuses the journal (its first create), as a folder without
  // write permission would.
  void CutAtEveryCall(const std::string& Kind, int Round, const TTrackTags& T, const std::vector<std::string>* Front,
                      bool RefuseJournal, const std::string& Before, const std::string& After) {
    auto Refuse = [RefuseJournal](TFileOp Op, bool& Created) {
      if (!RefuseJournal || Op != TFileOp::Create || Created) return kFaultGoOn;
      Created = true;
      return TFaultAction{EACCES};
    };
    int Calls = 0;
    WriteBytes(Ref, Before);
    bool CountCreated = false;
    {
      TFaultGuard Count([&](const TFaultCall& C) {
        ++Calls;
        return Refuse(C.Op, CountCreated);
      });
      SaveInProcess(Ref, T, Sync, nullptr, Front);
    }
    for (int N = 1; N <= Calls; ++N) {
      for (const char* How : {"SIGKILL", "SIGTERM", "SIGINT", "SIGHUP", "ENOSPC", "EIO"}) {
        const std::string H = How;
        WriteBytes(Track, Before);
        const pid_t Pid = ::fork();
        if (Pid == 0) {
          bool Created = false;
          TFaultGuard Cut([N, H, &Created, &Refuse](const TFaultCall& C) {
            if (const TFaultAction Refused = Refuse(C.Op, Created); Refused.Error != 0) return Refused;
            return C.Index == N ? CutBy(H) : kFaultGoOn;
          });
          TMP3TagWriteFile::TSaveError Error{};
          const bool Ok = SaveInProcess(Track, T, Sync, &Error, Front);
          ::_exit(Ok ? 0 : Error == TMP3TagWriteFile::TSaveError::Pending ? 3 : 1);
        }
        const int St = Wait(Pid);
        Stats[Kind + H].Killed += WIFSIGNALED(St);
        // A failed save must leave the old tag; one reported saved, the new one.
        const int Rc = WIFEXITED(St) ? WEXITSTATUS(St) : -1;
        Check(Kind + H, Before, After, "round " + std::to_string(Round) + ", call " + std::to_string(N), Rc == 1,
              Rc == 0);
      }
    }
  }

  // Front saves cut at every changing call, as in Steps.
  void FrontSteps(int Rounds) {
    std::string Tail;
    for (int R = 0; R < Rounds; ++R) {
      const bool Grow = R % 2 == 1;
      const std::string Kind = Grow ? "front grow " : "front in place ";
      const TTrackTags T = MakeTag(R % 3 == 0, R);
      const std::vector<std::string> Lines = FrontLines(Grow, R);
      const std::string Before = FrontBefore(R, Tail);
      const std::string After = AfterInProcess(Before, T, &Lines);
      const bool Grew = ParseID3v2Lyrics(After).Size != ParseID3v2Lyrics(Before).Size;
      if (Grew != Grow) std::fprintf(stderr, "round %d: the tag did not %s\n", R, Grow ? "grow" : "fit");
      CutAtEveryCall(Kind, R, T, &Lines, false, Before, After);
      Tail = TailOf(After);
    }
  }

  // Front saves killed (SIGKILL) after a random 0-4 ms.
  void FrontTimed(int Saves) {
    std::uniform_int_distribution<int> Delay(0, 4000);
    std::string Tail;
    for (int R = 0; R < Saves; ++R) {
      const bool Grow = R % 2 == 1;
      const std::string Mode = Grow ? "front grow timed" : "front in place timed";
      const TTrackTags T = MakeTag(R % 3 == 0, R);
      const std::vector<std::string> Lines = FrontLines(Grow, R);
      const std::string Before = FrontBefore(R, Tail);
      const std::string After = AfterInProcess(Before, T, &Lines);
      WriteBytes(Track, Before);
      const pid_t Pid = ::fork();
      if (Pid == 0) ::_exit(SaveInProcess(Track, T, Sync, nullptr, &Lines) ? 0 : 1);
      std::this_thread::sleep_for(std::chrono::microseconds(Delay(Rng)));
      ::kill(Pid, SIGKILL);
      const int St = Wait(Pid);
      Stats[Mode].Killed += WIFSIGNALED(St);
      Check(Mode, Before, After, "save " + std::to_string(R), false, WIFEXITED(St) && WEXITSTATUS(St) == 0);
      Tail = TailOf(After);
    }
  }

  // versetag set --id3v2-lyrics --lrc-file killed after a random 0-80 ms (a
  // whole run, synced, takes about 65 ms).
  void VersetagFront(int Saves) {
    std::uniform_int_distribution<int> Delay(0, 80000);
    const std::string Lrc = Dir + "/track.lrc", RefLrc = Dir + "/reference.lrc";
    std::string Tail, LrcBefore;  // "": no .lrc file
    auto Args = [&](const TTrackTags& T, const std::string& Path, bool WithSync) {
      auto A = VersetagArgs(Dir, T, WithSync);
      A.insert(A.begin(), Versetag);
      A.insert(A.end(), {"--id3v2-lyrics", "--lrc-file", "--force", Path});
      return A;
    };
    for (int R = 0; R < Saves; ++R) {
      const bool Grow = R % 2 == 1;
      const int Sig = R % 3 == 2 ? SIGTERM : SIGKILL;
      const std::string Mode =
          std::string("versetag front ") + (Grow ? "grow " : "in place ") + (Sig == SIGKILL ? "SIGKILL" : "SIGTERM");
      TTrackTags T = MakeTag(R % 3 == 0, R);
      T.Lyrics = FrontLines(Grow, R);  // UTF-8: the Lyrics3 copy gets "?"
      const std::string Before = FrontBefore(R, Tail);
      WriteBytes(Ref, Before);
      fs::remove(RefLrc);
      const int RefSt = Wait(Spawn(Args(T, Ref, false)));
      if (!WIFEXITED(RefSt) || WEXITSTATUS(RefSt) != 0) std::fprintf(stderr, "reference versetag failed\n");
      const std::string After = ReadBytes(Ref), LrcAfter = ReadBytes(RefLrc);
      WriteBytes(Track, Before);
      if (LrcBefore.empty())
        fs::remove(Lrc);
      else
        WriteBytes(Lrc, LrcBefore);
      const pid_t Pid = Spawn(Args(T, Track, Sync));
      std::this_thread::sleep_for(std::chrono::microseconds(Delay(Rng)));
      ::kill(Pid, Sig);
      const int St = Wait(Pid);
      Stats[Mode].Killed += WIFSIGNALED(St);
      const bool Done = WIFEXITED(St) && WEXITSTATUS(St) == 0;
      Check(Mode, Before, After, "save " + std::to_string(R), false, Done);
      // The .lrc file is written after the track: old with the old track, and
      // new only with the new one. The next write removes a killed one's file.
      RemoveLrcSidecarLeftovers(Track);
      const std::string LrcNow = fs::exists(Lrc) ? ReadBytes(Lrc) : "";
      const bool TrackAfter = ReadBytes(Track) == After;
      int Hidden = 0;
      for (const auto& E : fs::directory_iterator(Dir))
        Hidden += E.path().filename().string().starts_with(".track.lrc.");
      const bool LrcOk =
          (LrcNow == LrcBefore && (!Done || LrcBefore == LrcAfter)) || (LrcNow == LrcAfter && TrackAfter);
      if (!LrcOk || Hidden) {
        ++Stats[Mode].Damaged;
        ++Stats[Mode].JournalsLeft;
        std::fprintf(stderr, "DAMAGED (%s, save %d): .lrc file %s, %d hidden file(s) left\n", Mode.c_str(), R,
                     LrcOk ? "fine" : "in neither state", Hidden);
        for (const auto& E : fs::directory_iterator(Dir))
          if (E.path().filename().string().starts_with(".track.lrc.")) fs::remove(E.path());
      }
      WriteBytes(Track, After);
      Tail = TailOf(After);
      LrcBefore = LrcAfter;
    }
    fs::remove(Lrc);
    fs::remove(RefLrc);
  }

  std::string FrontAudio;

  std::string AfterVersetag(const std::string& Before, const TTrackTags& T) {
    WriteBytes(Ref, Before);
    auto Argv = VersetagArgs(Dir, T, false);
    Argv.insert(Argv.begin(), Versetag);
    Argv.push_back(Ref);
    const int St = Wait(Spawn(Argv));
    if (!WIFEXITED(St) || WEXITSTATUS(St) != 0) std::fprintf(stderr, "reference versetag failed\n");
    return ReadBytes(Ref);
  }

  // In-process saves cut at every changing call: killed (SIGKILL), signalled
  // (SIGTERM, handled after the save), or failing (ENOSPC with half a write,
  // EIO); and saves past a file-size limit.
  // With Fallback the track's folder refuses the journal (as a folder without
  // write permission would), which then goes to the state folder.
  void Steps(int Rounds, bool Fallback = false) {
    const std::string Kind = Fallback ? "steps fallback " : "steps ";
    for (int R = 0; R < Rounds; ++R) {
      const TTrackTags T = MakeTag(R % 2 == 0, R);
      const std::string Before = ReadBytes(Track);
      const std::string After = AfterInProcess(Before, T);
      CutAtEveryCall(Kind, R, T, nullptr, Fallback, Before, After);
      // File-size limits: just below the new end, below both ends, and (for a
      // smaller tag) between them, where the save fits.
      std::vector<std::size_t> Lims = {After.size() - 1, std::min(Before.size(), After.size()) - 1};
      if (After.size() < Before.size()) Lims.push_back(After.size());
      for (const std::size_t Limit : Lims) {
        WriteBytes(Track, Before);
        const pid_t Pid = ::fork();
        if (Pid == 0) {
          ::signal(SIGXFSZ, SIG_IGN);
          const rlimit L{Limit, Limit};
          ::setrlimit(RLIMIT_FSIZE, &L);
          ::_exit(SaveInProcess(Track, T, Sync) ? 0 : 1);
        }
        const int St = Wait(Pid);
        const bool Refused = WIFEXITED(St) && WEXITSTATUS(St) == 1;
        Check(Kind + "ulimit -f", Before, After, "limit " + std::to_string(Limit), Refused, !Refused);
      }
      WriteBytes(Track, After);  // the next round starts from this save's result
    }
  }

  // versetag set killed after a random 0-4 ms.
  void Timed(int Saves, int Sig) {
    const std::string Mode = std::string("timed ") + (Sig == SIGKILL   ? "SIGKILL"
                                                      : Sig == SIGTERM ? "SIGTERM"
                                                                       : "SIGINT");
    std::uniform_int_distribution<int> Delay(0, 4000);
    for (int R = 0; R < Saves; ++R) {
      const TTrackTags T = MakeTag(R % 2 == 0, R);
      const std::string Before = ReadBytes(Track);
      const std::string After = AfterVersetag(Before, T);
      auto Argv = VersetagArgs(Dir, T, Sync);
      Argv.insert(Argv.begin(), Versetag);
      Argv.push_back(Track);
      const pid_t Pid = Spawn(Argv);
      std::this_thread::sleep_for(std::chrono::microseconds(Delay(Rng)));
      ::kill(Pid, Sig);
      const int St = Wait(Pid);
      Stats[Mode].Killed += WIFSIGNALED(St);
      Check(Mode, Before, After, "save " + std::to_string(R));
    }
  }

  // strace kills versetag set at the N-th call of each syscall a save makes.
  void Strace(int Rounds) {
    const char* Calls[] = {"openat",   "newfstatat", "fstat",     "flock",         "pread64", "read",
                           "pwrite64", "write",      "fsync",     "ftruncate",     "unlink",  "close",
                           "mkdir",    "getrlimit",  "prlimit64", "rt_sigprocmask"};
    for (int R = 0; R < Rounds; ++R) {
      const TTrackTags T = MakeTag(R % 2 == 0, R);
      const std::string Before = ReadBytes(Track);
      const std::string After = AfterVersetag(Before, T);
      for (const char* Call : Calls) {
        for (int N = 1;; ++N) {
          WriteBytes(Track, Before);
          auto Argv = VersetagArgs(Dir, T, Sync);
          Argv.insert(Argv.begin(), Versetag);
          Argv.push_back(Track);
          Argv.insert(Argv.begin(), {"strace", "-f", "-qq", "-o", "/dev/null", "-e", std::string("trace=") + Call, "-e",
                                     std::string("inject=") + Call + ":signal=SIGKILL:when=" + std::to_string(N)});
          const int St = Wait(Spawn(Argv));
          // strace reports the tracee's death by signal as its own.
          const bool Killed = WIFSIGNALED(St) || (WIFEXITED(St) && WEXITSTATUS(St) == 128 + SIGKILL);
          if (WIFEXITED(St) && WEXITSTATUS(St) != 0 && !Killed) {
            std::fprintf(stderr, "strace run failed (status %d): is strace usable here?\n", WEXITSTATUS(St));
            return;
          }
          Stats["strace"].Killed += Killed;
          Check("strace", Before, After, std::string(Call) + " #" + std::to_string(N));
          if (!Killed) break;  // the N-th call never came: every one was cut
        }
      }
      WriteBytes(Track, After);
    }
  }

  // Two writers saving one track in loops, each its own whole tag: the track
  // must end as one of them, with nothing of the other left in front.
  void Race(int Saves, bool WithVersetag) {
    const std::string Mode = WithVersetag ? "race versetag" : "race in-process";
    const std::string Audio = ReadBytes(Track).substr(0, AudioSize);
    WriteBytes(Track, Audio);
    const TTrackTags Tags[2] = {MakeTag(true, 1000), MakeTag(false, 2000)};
    std::string Ends[2];
    for (int W = 0; W < 2; ++W) Ends[W] = WithVersetag ? AfterVersetag(Audio, Tags[W]) : AfterInProcess(Audio, Tags[W]);
    for (int Round = 0; Round < 4; ++Round) {
      pid_t Pids[2];
      for (int W = 0; W < 2; ++W) {
        Pids[W] = ::fork();
        if (Pids[W] == 0) {
          int Failed = 0;
          for (int I = 0; I < Saves / 8; ++I) {
            if (WithVersetag) {
              auto Argv = VersetagArgs(Dir + "/w" + std::to_string(W), Tags[W], Sync);
              Argv.insert(Argv.begin(), Versetag);
              Argv.push_back(Track);
              const int St = Wait(Spawn(Argv));
              Failed += !(WIFEXITED(St) && WEXITSTATUS(St) == 0);
            } else {
              Failed += !SaveInProcess(Track, Tags[W], Sync);
            }
          }
          ::_exit(Failed > 0 ? 1 : 0);
        }
      }
      for (pid_t P : Pids) Wait(P);
      // Refused saves (the other writer changed the track between read and
      // write) are fine; the track must hold one writer's whole tag.
      const std::string Now = ReadBytes(Track);
      TStats& S = Stats[Mode];
      S.Saves += Saves / 4;
      if ((Now != Ends[0] && Now != Ends[1]) || JournalsLeft()) {
        ++S.Damaged;
        std::fprintf(stderr, "DAMAGED (%s): size %zu, writers' ends %zu and %zu\n", Mode.c_str(), Now.size(),
                     Ends[0].size(), Ends[1].size());
      } else {
        ++(Now == Ends[0] ? S.Before : S.After);
      }
    }
  }

  std::size_t AudioSize = 64 * 1024;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App App{"Saves cut short every way, then the next open: every track must be before or after."};
  std::string Dir, Versetag, Modes = "steps,timed,strace,race";
  int Rounds = 2, Timed = 60, Race = 40, FrontRounds = -1, FrontTimedSaves = -1, VersetagFrontSaves = -1;
  bool NoSync = false;
  App.add_option("--dir", Dir, "Folder for the tracks (default: a new one in TMPDIR)");
  App.add_option("--versetag", Versetag, "The versetag program (timed, strace and race modes)");
  App.add_option("--modes", Modes, "Modes to run, comma-separated");
  App.add_option("--rounds", Rounds, "Saves per fault kind in steps and strace modes (alternating tags)");
  App.add_option("--timed", Timed, "Saves killed at random instants, per signal");
  App.add_option("--race", Race, "Saves per race");
  App.add_option("--front-rounds", FrontRounds, "Rounds of the front mode's cut saves (default: --rounds)");
  App.add_option("--front-timed", FrontTimedSaves, "Front saves killed at random instants (default: --timed)");
  App.add_option("--versetag-front", VersetagFrontSaves,
                 "versetag front saves killed at random instants (default: --timed)");
  App.add_flag("--no-sync", NoSync, "Saves without syncing (safe against kills only)");
  CLI11_PARSE(App, argc, argv);
  // Started in the background or under nohup, the signals sent would be ignored.
  for (const int Sig : {SIGINT, SIGHUP, SIGTERM}) ::signal(Sig, SIG_DFL);

  std::string Base = Dir;
  if (Base.empty()) {
    const char* T = std::getenv("TMPDIR");
    std::string Tmpl = std::string(T && *T ? T : "/tmp") + "/vmkill-XXXXXX";
    if (!::mkdtemp(Tmpl.data())) {
      std::perror("mkdtemp");
      return 2;
    }
    Base = Tmpl;
  }
  THarness H;
  H.Dir = Base + "/tracks";
  fs::create_directories(H.Dir);
  fs::create_directories(H.Dir + "/w0");
  fs::create_directories(H.Dir + "/w1");
  ::setenv("XDG_STATE_HOME", (Base + "/state").c_str(), 1);  // the fallback journals stay here
  H.Versetag = Versetag;
  H.Sync = !NoSync;
  H.Track = H.Dir + "/track.mp3";
  H.Ref = H.Dir + "/reference.mp3";
  SetJournalReporter([&H](const std::string& Text) {
    if (Text.find("completed") != std::string::npos) ++H.Replays;
    if (H.Verbose) std::fprintf(stderr, "journal: %s\n", Text.c_str());
  });
  // MPEG-like audio for the front saves (frame syncs, no tag markers).
  for (int F = 0; F < 160; ++F) {
    std::string Frame = "\xFF\xFB\x90\x64";
    Frame.resize(417, static_cast<char>(0x55 + F % 7));
    H.FrontAudio += Frame;
  }
  std::string Audio(H.AudioSize, '\0');
  for (std::size_t I = 0; I < Audio.size(); ++I) Audio[I] = static_cast<char>(0x80 + (I * 7919) % 0x7F);
  Audio.replace(0, 4, "\xFF\xFB\x90\x00", 4);  // MPEG audio: the only files a tag goes into
  WriteBytes(H.Track, Audio);

  if (App.count("--modes") == 0) Modes += ",front,versetag-front";
  auto Has = [&Modes](const char* M) {
    return ("," + Modes + ",").find("," + std::string(M) + ",") != std::string::npos;
  };
  const bool CanVersetag = !Versetag.empty() && ::access(Versetag.c_str(), X_OK) == 0;
  const auto T0 = std::chrono::steady_clock::now();
  if (Has("steps")) H.Steps(Rounds);
  if (Has("steps")) H.Steps(1, true);
  if (Has("timed") && CanVersetag)
    for (int Sig : {SIGKILL, SIGTERM, SIGINT}) H.Timed(Timed, Sig);
  if (Has("strace") && CanVersetag) {
    if (Wait(Spawn({"strace", "-qq", "-o", "/dev/null", "true"})) == 0)
      H.Strace(Rounds);
    else
      std::printf("strace mode skipped: strace cannot trace here\n");
  }
  if (Has("front")) {
    H.FrontSteps(FrontRounds >= 0 ? FrontRounds : Rounds);
    H.FrontTimed(FrontTimedSaves >= 0 ? FrontTimedSaves : Timed);
  }
  if (Has("versetag-front") && CanVersetag) H.VersetagFront(VersetagFrontSaves >= 0 ? VersetagFrontSaves : Timed);
  if (Has("race")) H.Race(Race, false);
  if (Has("race") && CanVersetag) H.Race(Race, true);
  const double Secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();

  TStats All;
  std::printf("%-20s %7s %7s %7s %7s %8s %8s %9s\n", "mode", "saves", "killed", "before", "after", "replayed",
              "damaged", "leftover");
  for (const auto& [Mode, S] : H.Stats) {
    std::printf("%-20s %7ld %7ld %7ld %7ld %8ld %8ld %9ld\n", Mode.c_str(), S.Saves, S.Killed, S.Before, S.After,
                S.Replayed, S.Damaged, S.JournalsLeft);
    All.Saves += S.Saves;
    All.Killed += S.Killed;
    All.Damaged += S.Damaged;
  }
  std::printf("total: %ld saves, %ld killed, %ld damaged, %s, %.1f s\n", All.Saves, All.Killed, All.Damaged,
              H.Sync ? "synced" : "not synced", Secs);
  if (Dir.empty()) fs::remove_all(Base);
  return All.Damaged == 0 ? 0 : 1;
}
