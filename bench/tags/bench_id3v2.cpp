// Saves and opens with the ID3v2 lyrics, beside today's.
//
//  - in place: a save whose ID3v2 tag fits the old one's space (journaled),
//    with the lyrics the tag holds and with changed lyrics, against today's
//    save of the same track (the tag area at the end only); goal at most 2x.
//    Synced, on TMPDIR's disk and on /dev/shm.
//  - grow: a save that writes the track anew (tag grown, audio copied, renamed),
//    against `cp --sparse=always` of the same file plus one fsync, for a 10 MB
//    track and a 1 GiB sparse one (which must stay sparse); goal at most 1.3x.
//  - open: the editor's open (ID3v1, Lyrics3 with all lists) with and without
//    reading the ID3v2 lyrics; goal at most 1 ms more, bytes read = the ID3v2
//    tag and the tag area at the end.
//
// Usage: bench_id3v2 [--runs N]    (each figure is the median of N runs)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/tags/sampletag.h"
#include "platform/posixfile.h"
#include "platform/trackcopy.h"
#include "tags/id3v2lyrics.h"
#include "tags/tags.h"

extern char** environ;

namespace {

using namespace sampletag;
using Clock = std::chrono::steady_clock;

std::string GDir, GShmDir;
TSampleTag GTag;
std::vector<std::string> GLrc;
int GRuns = 11;

void Cleanup() {
  for (const auto& D : {GDir, GShmDir})
    if (!D.empty()) std::system(("rm -rf '" + D + "'").c_str());
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

struct TCase {
  std::function<void()> Setup;  // untimed, before each run (may be empty)
  std::function<bool()> Body;
};

// Median milliseconds of each case's body; the cases take turns run by run,
// so that a busy moment of the machine falls on both.
std::vector<double> Time(const std::vector<TCase>& Cases, int Runs) {
  std::vector<std::vector<double>> Ms(Cases.size());
  for (int R = 0; R < Runs; ++R) {
    for (std::size_t C = 0; C < Cases.size(); ++C) {
      if (Cases[C].Setup) Cases[C].Setup();
      const auto T0 = Clock::now();
      if (!Cases[C].Body()) {
        std::fprintf(stderr, "a timed step failed\n");
        std::exit(1);
      }
      Ms[C].push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
    }
  }
  std::vector<double> Out;
  for (auto& V : Ms) Out.push_back(Median(V));
  return Out;
}

// A track: an ID3v2 tag (Front), Audio bytes of audio (Sparse: a hole but
// for its first and last 64 KiB), the sample tag area.
void MakeTrack(const std::string& Path, const std::string& Front, int64_t Audio, bool Sparse) {
  const std::string Area = TagArea(GTag);
  const int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool Ok = Fd >= 0 && ::pwrite(Fd, Front.data(), Front.size(), 0) == static_cast<ssize_t>(Front.size());
  const int64_t At = static_cast<int64_t>(Front.size());
  if (Sparse) {
    const std::string Edge = AudioBytes(64 * 1024);
    Ok = Ok && ::pwrite(Fd, Edge.data(), Edge.size(), At) == static_cast<ssize_t>(Edge.size()) &&
         ::pwrite(Fd, Edge.data(), Edge.size(), At + Audio - 65536) == static_cast<ssize_t>(Edge.size());
  } else {
    const std::string A = AudioBytes(static_cast<std::size_t>(Audio));
    Ok = Ok && ::pwrite(Fd, A.data(), A.size(), At) == static_cast<ssize_t>(A.size());
  }
  Ok = Ok && ::pwrite(Fd, Area.data(), Area.size(), At + Audio) == static_cast<ssize_t>(Area.size());
  if (Fd >= 0) ::fsync(Fd), ::close(Fd);
  if (!Ok) {
    std::perror(Path.c_str());
    std::exit(1);
  }
}

// An ID3v2 tag with the sample lyrics and room to spare (as after a first save).
std::string RoomyTag() {
  std::string Out, Why;
  RenderID3v2Lyrics("", 0, {GLrc, true}, Out, Why);
  return Out;
}

// A save of the sample tags with the lyrics Lrc (by default the sample's),
// in the tag area and, WithID3v2, in the ID3v2 tag.
bool Save(const std::string& Path, bool WithID3v2, const std::vector<std::string>* Lrc = nullptr) {
  TMP3TagWriteFile F;
  F.SetFileName(Path);
  TID3v2LyricsWriter W({Lrc ? *Lrc : GLrc, true});
  if (WithID3v2) F.SetFrontBuilder(&W);
  if (!Lrc) return SaveTrackTags(F, GTag);
  TSampleTag T = GTag;
  T.Lyrics.assign(Lrc->begin(), Lrc->end());
  return SaveTrackTags(F, T);
}

bool CopySparseAndSync(const std::string& From, const std::string& To) {
  const char* Argv[] = {"cp", "--sparse=always", From.c_str(), To.c_str(), nullptr};
  pid_t Pid;
  if (::posix_spawnp(&Pid, "cp", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0) return false;
  int St = 0;
  ::waitpid(Pid, &St, 0);
  const int Fd = ::open(To.c_str(), O_RDONLY | O_CLOEXEC);
  const bool Ok = WIFEXITED(St) && WEXITSTATUS(St) == 0 && Fd >= 0 && ::fsync(Fd) == 0;
  if (Fd >= 0) ::close(Fd);
  return Ok;
}

int64_t Allocated(const std::string& Path) {
  struct stat St {};
  ::stat(Path.c_str(), &St);
  return static_cast<int64_t>(St.st_blocks) * 512;
}

void Row(const char* Name, double Ours, double Base, double Goal) {
  std::printf("%-34s %10.3f %10.3f %7.2fx  (goal <= %.1fx: %s)\n", Name, Ours, Base, Ours / Base, Goal,
              Ours <= Base * Goal ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  for (int I = 1; I + 1 < argc; ++I)
    if (std::strcmp(argv[I], "--runs") == 0) GRuns = std::max(1, std::atoi(argv[I + 1]));
  GTag = MakeSample();
  for (const auto& L : GTag.Lyrics) GLrc.push_back(L);
  GDir = MakeScratchDir("bench-id3v2", Cleanup);
  if (GDir.empty()) return 1;
  char Shm[] = "/dev/shm/versemark-bench-id3v2-XXXXXX";
  if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(Shm)) GShmDir = Shm;
  std::printf("median of %d runs, milliseconds; saves synced\n\n", GRuns);
  std::printf("%-34s %10s %10s %8s\n", "", "ours", "baseline", "ratio");

  // In place, against today's save of the same track.
  for (const auto& [Where, Folder] : {std::pair{"disk", GDir}, std::pair{"tmpfs", GShmDir}}) {
    if (Folder.empty()) continue;
    const std::string P = Folder + "/inplace.mp3";
    MakeTrack(P, RoomyTag(), 4 << 20, false);
    // The lyrics the track holds, in both tags, and another set (one line
    // more: the ID3v2 tag keeps fitting). An unchanged save writes the set the
    // track holds; a changed one switches to the other. Today's save with
    // changed lyrics leaves the ID3v2 tag behind, which the next unchanged
    // save catches up before it is timed: every timed save of a row finds
    // the track in the same state.
    std::vector<std::string> Other = GLrc;
    Other.push_back("[03:50]one more line");
    const std::vector<std::string>* Held = &GLrc;
    const auto Switch = [&] { Held = Held == &GLrc ? &Other : &GLrc; };
    bool Behind = true;
    const auto T = Time({{[&] {
                            if (Behind) Save(P, true, Held);
                            Behind = false;
                          },
                          [&] { return Save(P, true, Held); }},
                         {{}, [&] { return Save(P, false, Held); }},
                         {{},
                          [&] {
                            Switch();
                            return Save(P, true, Held);
                          }},
                         {{},
                          [&] {
                            Switch();
                            Behind = true;
                            return Save(P, false, Held);
                          }}},
                        GRuns);
    Row((std::string("in-place save, 4 MB, ") + Where).c_str(), T[0], T[1], 2.0);
    Row((std::string("  lyrics changed, ") + Where).c_str(), T[2], T[3], 2.0);
  }

  // Growing, against cp --sparse=always + fsync.
  struct TGrow {
    const char* Name;
    int64_t Audio;
    bool Sparse;
  } Grows[] = {{"grow save, 10 MB", 10 << 20, false}, {"grow save, 1 GiB sparse", int64_t(1) << 30, true}};
  for (const auto& G : Grows) {
    const std::string P = GDir + "/grow.mp3", Copy = GDir + "/copy.mp3";
    const auto T = Time({{[&] { MakeTrack(P, "", G.Audio, G.Sparse); }, [&] { return Save(P, true); }},
                         {[&] {
                            MakeTrack(P, "", G.Audio, G.Sparse);
                            ::unlink(Copy.c_str());
                          },
                          [&] { return CopySparseAndSync(P, Copy); }}},
                        GRuns);
    Row(G.Name, T[0], T[1], 1.3);
    if (G.Sparse)
      std::printf("%-34s %lld bytes allocated (cp: %lld) of %lld\n", "  after the grow save", (long long)Allocated(P),
                  (long long)Allocated(Copy), (long long)(G.Audio));
    ::unlink(Copy.c_str());
  }

  // Open, with and without the ID3v2 lyrics.
  const std::string P = GDir + "/open.mp3";
  MakeTrack(P, RoomyTag(), 4 << 20, false);
  TStrings L, I, M;
  auto OpenToday = [&] {
    TMP3TagFile T;
    T.SetFileName(P);
    if (!T.OpenFile(false)) return false;
    const bool Ok = T.ReadID3Tag() && T.ReadLyrics3(&L, &I, &M);
    T.CloseFile();
    return Ok;
  };
  auto OpenWith = [&] {
    TMP3TagFile T;
    T.SetFileName(P);
    if (!T.OpenFile(false)) return false;
    bool Ok = T.ReadID3Tag() && T.ReadLyrics3(&L, &I, &M);
    T.CloseFile();
    int64_t Size = 0;
    const int Fd = FileOpen(P, true, &Size);
    TID3v2Lyrics R;
    Ok = Ok && Fd >= 0 && ReadID3v2Lyrics(Fd, Size, R) && R.Complete && !R.Uslt.empty();
    FileClose(Fd);
    return Ok;
  };
  const auto T = Time({{{}, OpenWith}, {{}, OpenToday}}, GRuns * 20);
  const double With = T[0], Today = T[1];
  std::printf("%-34s %10.3f %10.3f %+7.3f ms (goal <= +1 ms: %s)\n", "open with ID3v2 lyrics", With, Today,
              With - Today, With - Today <= 1.0 ? "met" : "NOT MET");
  ResetFileIoCounters();
  OpenWith();
  const TFileIoCounters C = FileIoCounters();
  const int64_t Front = static_cast<int64_t>(RoomyTag().size()), Tail = static_cast<int64_t>(TagArea(GTag).size());
  std::printf("%-34s %llu bytes in %llu reads (ID3v2 tag %lld + tag area %lld = %lld)\n", "  bytes read",
              (unsigned long long)C.BytesRead, (unsigned long long)C.ReadCalls, (long long)Front, (long long)Tail,
              (long long)(Front + Tail));
  Cleanup();
  return 0;
}
