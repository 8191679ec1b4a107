// Opening and saving a track touch only its tag area: a 100 KB track and a
// 1 GB sparse track with the same tags cost the same bytes and the same time.
//
// Saves are journaled: the cost of a save with the journal, synced (the
// default) and not synced, beside the bare writes of an unjournaled save (the
// tail read, one write and the cut), on a RAM file system (/dev/shm) and on
// the disk of TMPDIR (/tmp by default). The open looks for a journal with one
// lookup of a missing name; "journal lookup" times that call alone.
//
// Counters per iteration: read_calls, bytes_read, write_calls, bytes_written
// (as counted by the file layer).

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/tags/sampletag.h"
#include "platform/posixfile.h"
#include "platform/tailjournal.h"
#include "tags/tags.h"

namespace {

using namespace sampletag;

constexpr int64_t kSmallSize = 100 * 1024;
constexpr int64_t kHugeSize = int64_t(1) << 30;

std::string GDir, GSmall, GHuge, GShmDir, GShm;
TSampleTag GTag;

void Cleanup() {
  for (const auto* F : {&GSmall, &GHuge, &GShm})
    if (!F->empty()) ::unlink(F->c_str());
  for (const auto* D : {&GDir, &GShmDir})
    if (!D->empty()) ::rmdir(D->c_str());
}

// A track of Size bytes ending in the sample tag area. The huge one is sparse:
// only the tag area is ever allocated.
bool MakeTrack(const std::string& Path, int64_t Size, bool Sparse) {
  std::string Area = TagArea(GTag);
  int64_t Audio = Size - static_cast<int64_t>(Area.size());
  int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (Fd < 0) return false;
  bool Ok;
  if (Sparse) {
    Ok = ::ftruncate(Fd, Audio) == 0;
  } else {
    std::string A = AudioBytes(static_cast<std::size_t>(Audio));
    Ok = ::pwrite(Fd, A.data(), A.size(), 0) == static_cast<ssize_t>(A.size());
  }
  Ok = Ok && ::pwrite(Fd, Area.data(), Area.size(), Audio) == static_cast<ssize_t>(Area.size());
  ::close(Fd);
  return Ok;
}

void SetIoCounters(benchmark::State& State, const TFileIoCounters& C) {
  using benchmark::Counter;
  State.counters["read_calls"] = Counter(double(C.ReadCalls), Counter::kAvgIterations);
  State.counters["bytes_read"] = Counter(double(C.BytesRead), Counter::kAvgIterations);
  State.counters["write_calls"] = Counter(double(C.WriteCalls), Counter::kAvgIterations);
  State.counters["bytes_written"] = Counter(double(C.BytesWritten), Counter::kAvgIterations);
}

// The editor's load: name, open, the whole tag, close.
bool OpenTrack(TMP3TagFile& Rec, const std::string& Path, TTrackTags& Tags) {
  Rec.SetFileName(Path);
  if (!Rec.OpenFile(false)) return false;
  bool Ok = ReadTrackTags(Rec, Tags) && Tags.Lyrics3Ver == 2;
  Rec.CloseFile();
  return Ok;
}

// The editor's save: name, the whole tag as version 2.00.
bool SaveTrack(TMP3TagWriteFile& Rec, const std::string& Path) {
  Rec.SetFileName(Path);
  return SaveTrackTags(Rec, GTag);
}

void BM_OpenTrack(benchmark::State& State, const std::string* Path) {
  TMP3TagFile Rec;
  TTrackTags Tags;
  ResetFileIoCounters();
  for (auto _ : State) {
    if (!OpenTrack(Rec, *Path, Tags)) {
      State.SkipWithError("reading the tag failed");
      break;
    }
    benchmark::DoNotOptimize(Tags.Lyrics.data());
  }
  if (Tags.Lyrics != GTag.Lyrics || Tags.Info != GTag.Info) State.SkipWithError("tag read back wrong");
  SetIoCounters(State, FileIoCounters());
}

void BM_SaveTrack(benchmark::State& State, const std::string* Path) {
  TMP3TagWriteFile Rec;
  ResetFileIoCounters();
  for (auto _ : State) {
    if (!SaveTrack(Rec, *Path)) {
      State.SkipWithError("WriteLyrics3 failed");
      break;
    }
  }
  SetIoCounters(State, FileIoCounters());
}

void BM_SaveJournaled(benchmark::State& State, const std::string* Path, bool Sync) {
  TMP3TagWriteFile Rec;
  Rec.SetSyncWrites(Sync);
  ResetFileIoCounters();
  for (auto _ : State) {
    if (!SaveTrack(Rec, *Path)) {
      State.SkipWithError("WriteLyrics3 failed");
      break;
    }
  }
  SetIoCounters(State, FileIoCounters());
}

// The file calls of a save without a journal: open, the tail read back, the
// new area written at its start, the cut, close.
void BM_SaveUnjournaled(benchmark::State& State, const std::string* Path) {
  const std::string Area = TagArea(GTag);
  ResetFileIoCounters();
  std::string Tail(Area.size() + 143, '\0');
  for (auto _ : State) {
    int64_t Size = 0;
    const int Fd = FileOpen(*Path, false, &Size);
    const int64_t Start = Size - static_cast<int64_t>(Area.size());
    const bool Ok = Fd >= 0 && FileReadAt(Fd, Tail.data(), Tail.size(), Size - int64_t(Tail.size())) >= 0 &&
                    FileWriteAt(Fd, Area.data(), Area.size(), Start) && FileTruncate(Fd, Size);
    FileClose(Fd);
    if (!Ok) {
      State.SkipWithError("writing failed");
      break;
    }
  }
  SetIoCounters(State, FileIoCounters());
}

void BM_JournalLookup(benchmark::State& State) {
  const std::string Journal = JournalBesidePath(GSmall);
  struct stat St;
  for (auto _ : State) benchmark::DoNotOptimize(::lstat(Journal.c_str(), &St));
}

int64_t AllocatedBytes(const std::string& Path, int64_t* Size) {
  struct stat St {};
  if (::stat(Path.c_str(), &St) != 0) return -1;
  if (Size) *Size = St.st_size;
  return int64_t(St.st_blocks) * 512;
}

// One open and one save of each track, counted, before the timed runs.
void PrintCounts() {
  TMP3TagWriteFile Rec;
  TTrackTags Read;
  std::printf("%-14s %12s %10s %12s | %11s %13s %11s\n", "track", "file bytes", "open reads", "open bytes",
              "save writes", "save written", "save reads");
  for (const auto* P : {&GSmall, &GHuge}) {
    int64_t Size = 0;
    AllocatedBytes(*P, &Size);
    ResetFileIoCounters();
    bool ROk = OpenTrack(Rec, *P, Read);
    TFileIoCounters R = FileIoCounters();
    ResetFileIoCounters();
    bool WOk = SaveTrack(Rec, *P);
    TFileIoCounters W = FileIoCounters();
    std::printf("%-14s %12lld %10llu %12llu | %11llu %13llu %11llu%s\n", P == &GSmall ? "100 KB" : "1 GB (sparse)",
                (long long)Size, (unsigned long long)R.ReadCalls, (unsigned long long)R.BytesRead,
                (unsigned long long)W.WriteCalls, (unsigned long long)W.BytesWritten, (unsigned long long)W.BytesRead,
                ROk && WOk ? "" : "  (FAILED)");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  GTag = MakeSample();
  GDir = MakeScratchDir("bench", Cleanup);
  if (GDir.empty()) return 1;
  GSmall = GDir + "/small.mp3";
  GHuge = GDir + "/huge.mp3";
  char ShmTempl[] = "/dev/shm/versemark-bench-XXXXXX";
  if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(ShmTempl)) {
    GShmDir = ShmTempl;
    GShm = GShmDir + "/small.mp3";
  }
  if (!MakeTrack(GSmall, kSmallSize, false) || !MakeTrack(GHuge, kHugeSize, true) ||
      (!GShm.empty() && !MakeTrack(GShm, kSmallSize, false))) {
    std::perror("creating the tracks");
    Cleanup();
    return 1;
  }

  // Counters as table columns unless the caller says otherwise.
  std::vector<char*> Args(argv, argv + argc);
  std::string Tabular = "--benchmark_counters_tabular=true";
  Args.insert(Args.begin() + 1, Tabular.data());
  int ArgCount = static_cast<int>(Args.size());
  benchmark::Initialize(&ArgCount, Args.data());
  PrintCounts();
  for (auto [Name, Path] : {std::pair{"open/100KB", &GSmall}, std::pair{"open/1GB_sparse", &GHuge}})
    benchmark::RegisterBenchmark(Name, BM_OpenTrack, Path)
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
  for (auto [Name, Path] : {std::pair{"save/100KB", &GSmall}, std::pair{"save/1GB_sparse", &GHuge}})
    benchmark::RegisterBenchmark(Name, BM_SaveTrack, Path)
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
  // Saves by kind and by file system; the disk is TMPDIR's.
  struct TPlace {
    const char* Name;
    const std::string* Path;
  };
  std::vector<TPlace> Places;
  if (!GShm.empty()) Places.push_back({"tmpfs", &GShm});
  Places.push_back({"disk", &GSmall});
  for (const auto& P : Places) {
    const std::string Where = std::string("/") + P.Name;
    benchmark::RegisterBenchmark(("save_journal_sync" + Where).c_str(), BM_SaveJournaled, P.Path, true)
        ->MinTime(0.5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("save_journal_nosync" + Where).c_str(), BM_SaveJournaled, P.Path, false)
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("save_unjournaled_writes" + Where).c_str(), BM_SaveUnjournaled, P.Path)
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("journal_lookup", BM_JournalLookup)->MinTime(0.2)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  int64_t Size = 0;
  int64_t Alloc = AllocatedBytes(GHuge, &Size);
  std::printf("1 GB track after the saves: %lld bytes long, %lld bytes allocated on disk\n", (long long)Size,
              (long long)Alloc);
  Cleanup();
  return 0;
}
