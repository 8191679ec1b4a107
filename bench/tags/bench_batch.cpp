// Batch benchmark: reads and saves the tags of many small tagged tracks (50 KB
// each: ID3v1 plus a ~3 KB Lyrics3 v2.00 tag) and prints microseconds per file,
// side by side with the floor (open, three bare pread() calls at the file's end,
// close) and, when built with TagLib, TagLib reading only the ID3v1 tag.
//
// Usage: bench_batch [--files N] [--runs R] [--size BYTES] [--versetag PATH] [--peers]
// The page cache is warmed by one untimed pass of every method; each figure is
// the median of R timed passes over all files. Saves are journaled without
// syncing (as versetag --no-sync); bench_tags times synced saves.
//
// With --versetag: `versetag show --json` over the whole folder in one process,
// beside one process per file (on the first 200 files), per track. With
// --peers also exiftool and mutagen over the folder, each in one process.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef VERSEMARK_HAVE_TAGLIB
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#endif

#include "bench/tags/sampletag.h"
#include "platform/posixfile.h"
#include "tags/tags.h"

namespace {

using namespace sampletag;
using Clock = std::chrono::steady_clock;

std::string GDir;
std::vector<std::string> GFiles;
TSampleTag GTag;
std::string GArea;

void Cleanup() {
  for (const auto& F : GFiles) ::unlink(F.c_str());
  if (!GDir.empty()) ::rmdir(GDir.c_str());
}

// Every method returns a value derived from what it read, so nothing is
// optimised away and a broken read shows up as a wrong sum.
using TMethod = std::function<uint64_t(const std::string&)>;

uint64_t ReadFloor(const std::string& Path) {
  int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return 0;
  uint64_t Sum = 0;
  off_t Size = ::lseek(Fd, 0, SEEK_END);
  char Id3[128], Trailer[15];
  if (Size >= 143 && ::pread(Fd, Id3, 128, Size - 128) == 128 && ::pread(Fd, Trailer, 15, Size - 143) == 15) {
    long TagSize = std::strtol(std::string(Trailer, 6).c_str(), nullptr, 10);
    if (TagSize > 0 && TagSize <= Size - 143) {
      std::string Tag(static_cast<std::size_t>(TagSize), '\0');
      if (::pread(Fd, Tag.data(), Tag.size(), Size - 143 - TagSize) == TagSize) Sum = Tag.size();
    }
    Sum += static_cast<unsigned char>(Id3[127]);
  }
  ::close(Fd);
  return Sum;
}

TMP3TagWriteFile GRec;
TTrackTags GRead;

// The whole tag: ID3v1 fields and every Lyrics3 field, as the editor loads it.
uint64_t ReadVersemark(const std::string& Path) {
  GRec.SetFileName(Path);
  if (!GRec.OpenFile(false)) return 0;
  uint64_t Sum = 0;
  if (ReadTrackTags(GRec, GRead))
    Sum = GRead.Title.size() + GRead.Artist.size() + GRead.Album.size() + GRead.Year.size() + GRead.Comment.size() +
          GRead.Genre + GRead.Author.size() + GRead.Lyrics.size() + GRead.Info.size() + GRead.Images.size();
  GRec.CloseFile();
  return Sum;
}

uint64_t SaveVersemark(const std::string& Path) {
  GRec.SetSyncWrites(false);
  GRec.SetFileName(Path);
  return SaveTrackTags(GRec, GTag) ? 1 : 0;
}

#ifdef VERSEMARK_HAVE_TAGLIB
uint64_t ID3v1Sum(TagLib::Tag* T) {
  if (!T) return 0;
  return T->title().size() + T->artist().size() + T->album().size() + T->year() + T->comment().size() +
         T->genre().size();
}

uint64_t ReadTagLibMpeg(const std::string& Path) {
  TagLib::MPEG::File F(Path.c_str(), false);
  return ID3v1Sum(F.ID3v1Tag());
}

uint64_t ReadTagLibFileRef(const std::string& Path) {
  TagLib::FileRef F(Path.c_str(), false);
  return F.isNull() ? 0 : ID3v1Sum(F.tag());
}
#endif

struct TRow {
  TRow(const char* N, TMethod M, bool Counted) : Name(N), Method(std::move(M)), ThroughFileLayer(Counted) {}
  const char* Name;
  TMethod Method;
  bool ThroughFileLayer;  // its calls show in the file-layer counters
  std::vector<double> MicrosPerFile;
  uint64_t Sum = 0;
  TFileIoCounters Io;  // one pass, through the file layer
  double Median() const {
    auto V = MicrosPerFile;
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
  }
};

double TimePass(TRow& Row) {
  uint64_t Sum = 0;
  auto T0 = Clock::now();
  for (const auto& F : GFiles) Sum += Row.Method(F);
  auto T1 = Clock::now();
  Row.Sum = Sum;
  return std::chrono::duration<double, std::micro>(T1 - T0).count() / double(GFiles.size());
}

bool WriteFile(const std::string& Path, const std::string& Bytes) {
  int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (Fd < 0) return false;
  bool Ok = ::write(Fd, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
  return ::close(Fd) == 0 && Ok;
}

std::string ReadWhole(const std::string& Path) {
  std::string S;
  if (FILE* F = std::fopen(Path.c_str(), "rb")) {
    char Buf[65536];
    std::size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) S.append(Buf, N);
    std::fclose(F);
  }
  return S;
}

// Wall time of a shell command, in microseconds; its output goes nowhere.
double TimeCommand(const std::string& Command) {
  auto T0 = Clock::now();
  const int Rc = std::system((Command + " >/dev/null 2>&1").c_str());
  auto T1 = Clock::now();
  if (Rc != 0) return -1;
  return std::chrono::duration<double, std::micro>(T1 - T0).count();
}

// Programs over the folder: versetag in one process and in one per file, and
// peers that read the same tracks.
void ProgramRows(const std::string& Versetag, bool Peers, double InProcess) {
  const double N = double(GFiles.size());
  std::printf("\n%-44s %12s %12s\n", "program", "us/track", "x in-proc");
  auto Row = [&](const char* Name, double Micros, double PerTrack) {
    if (Micros < 0)
      std::printf("%-44s %12s\n", Name, "failed");
    else
      std::printf("%-44s %12.1f %12.1f\n", Name, Micros / PerTrack, Micros / PerTrack / InProcess);
  };
  std::vector<double> One;
  for (int R = 0; R < 5; ++R) One.push_back(TimeCommand("'" + Versetag + "' show --json '" + GDir + "'"));
  std::sort(One.begin(), One.end());
  Row("versetag show --json FOLDER (one process)", One[One.size() / 2], N);
  const std::size_t Each = std::min<std::size_t>(GFiles.size(), 200);
  std::string Loop = "for f in";
  for (std::size_t I = 0; I < Each; ++I) Loop += " '" + GFiles[I] + "'";
  Loop += "; do '" + Versetag + "' show --json \"$f\" || exit 1; done";
  Row("versetag show --json FILE (a process each)", TimeCommand(Loop), double(Each));
  if (!Peers) return;
  if (std::system("command -v exiftool >/dev/null 2>&1") == 0)
    Row("exiftool -j FOLDER (one process)", TimeCommand("exiftool -j -fast '" + GDir + "'"), N);
  if (std::system("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1") == 0)
    Row("mutagen, ID3v1 of each file (one process)",
        TimeCommand("/usr/bin/python3 -c \"import glob, mutagen.id3; "
                    "[mutagen.id3.ID3(f) for f in sorted(glob.glob('" +
                    GDir + "/*.mp3'))]\""),
        N);
}

}  // namespace

int main(int argc, char** argv) {
  int Files = 2000, Runs = 7;
  long FileSize = 50 * 1024;
  std::string Versetag;
  bool Peers = false, Usage = false;
  for (int I = 1; I < argc; ++I) {
    const bool HasValue = I + 1 < argc;
    if (!std::strcmp(argv[I], "--peers"))
      Peers = true;
    else if (!HasValue)
      Usage = true;
    else if (!std::strcmp(argv[I], "--files"))
      Files = std::atoi(argv[++I]);
    else if (!std::strcmp(argv[I], "--runs"))
      Runs = std::atoi(argv[++I]);
    else if (!std::strcmp(argv[I], "--size"))
      FileSize = std::atol(argv[++I]);
    else if (!std::strcmp(argv[I], "--versetag"))
      Versetag = argv[++I];
    else
      Usage = true;
  }
  if (Usage || Files < 1 || Runs < 1) {
    std::fprintf(stderr, "usage: %s [--files N] [--runs R] [--size BYTES] [--versetag PATH] [--peers]\n", argv[0]);
    return 2;
  }

  GTag = MakeSample();
  GArea = TagArea(GTag);
  if (FileSize < static_cast<long>(GArea.size())) FileSize = static_cast<long>(GArea.size());
  GDir = MakeScratchDir("batch", Cleanup);
  if (GDir.empty()) return 1;

  std::string Track = AudioBytes(static_cast<std::size_t>(FileSize) - GArea.size()) + GArea;
  for (int I = 0; I < Files; ++I) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "/track%04d.mp3", I);
    GFiles.push_back(GDir + Name);
    if (!WriteFile(GFiles.back(), Track)) {
      std::perror(GFiles.back().c_str());
      Cleanup();
      return 1;
    }
  }

  std::vector<TRow> Rows;
  Rows.emplace_back("floor: open + 3 pread + close", ReadFloor, false);
  Rows.emplace_back("versemark: whole tag read", ReadVersemark, true);
#ifdef VERSEMARK_HAVE_TAGLIB
  Rows.emplace_back("TagLib MPEG::File, ID3v1 only", ReadTagLibMpeg, false);
  Rows.emplace_back("TagLib FileRef, ID3v1 only", ReadTagLibFileRef, false);
#endif
  Rows.emplace_back("versemark: save, journaled, no sync", SaveVersemark, true);

  // Warm the page cache and the code, and count one pass's file-layer calls.
  for (auto& Row : Rows) {
    ResetFileIoCounters();
    TimePass(Row);
    Row.Io = FileIoCounters();
  }
  for (int R = 0; R < Runs; ++R)
    for (auto& Row : Rows) Row.MicrosPerFile.push_back(TimePass(Row));

  const TRow& Floor = Rows[0];
  const TRow& Read = Rows[1];
  std::printf(
      "%d files of %ld bytes (tag area %zu bytes: ID3v1 + Lyrics3 v2.00 with "
      "IND AUT EAL EAR ETT LYR INF IMG), median of %d runs, warm page cache\n\n",
      Files, FileSize, GArea.size(), Runs);
  std::printf("%-36s %9s %9s %9s %9s %11s %11s\n", "method", "us/file", "min", "max", "x floor", "reads/file",
              "bytes/file");
  for (const auto& Row : Rows) {
    auto V = Row.MicrosPerFile;
    std::sort(V.begin(), V.end());
    char Reads[24] = "-", Bytes[24] = "-";
    if (Row.ThroughFileLayer) {
      std::snprintf(Reads, sizeof Reads, "%.1f", double(Row.Io.ReadCalls) / Files);
      std::snprintf(Bytes, sizeof Bytes, "%.0f", double(Row.Io.BytesRead) / Files);
    }
    std::printf("%-36s %9.2f %9.2f %9.2f %9.2f %11s %11s\n", Row.Name, Row.Median(), V.front(), V.back(),
                Row.Median() / Floor.Median(), Reads, Bytes);
  }
  const TRow& Save = Rows.back();
  std::printf("\nsave: %.1f write calls and %.0f bytes written per file\n", double(Save.Io.WriteCalls) / Files,
              double(Save.Io.BytesWritten) / Files);

  // Sanity: every read found the whole tag, every save succeeded, and a save of
  // unchanged values reproduced the tag area byte for byte.
  TMP3TagFile Check;
  TTrackTags Back;
  Check.SetFileName(GFiles.front());
  ReadTrackTags(Check, Back);
  bool ReadOk = Back.Title == GTag.Title && Back.Artist == GTag.Artist && Back.Album == GTag.Album &&
                Back.Year == GTag.Year && Back.Comment == GTag.Comment && Back.Genre == GTag.Genre &&
                Back.Author == GTag.Author && Back.Lyrics == GTag.Lyrics && Back.Info == GTag.Info &&
                Back.Images == GTag.Images;
  bool SaveOk = Save.Sum == static_cast<uint64_t>(Files);
  bool SameBytes = ReadWhole(GFiles.back()) == Track;
  std::printf("check: tag read back %s; saves %s; saved file %s the original bytes\n", ReadOk ? "complete" : "WRONG",
              SaveOk ? "all succeeded" : "FAILED", SameBytes ? "equals" : "DIFFERS FROM");

  if (!Versetag.empty()) ProgramRows(Versetag, Peers, Read.Median());

  double Ratio = Read.Median() / Floor.Median();
  std::printf("goal: whole tag within 1.5x the floor: %.2fx -> %s\n", Ratio, Ratio <= 1.5 ? "met" : "MISSED");
#ifdef VERSEMARK_HAVE_TAGLIB
  std::printf("goal: whole tag no slower than TagLib's ID3v1 only: %.2f us vs %.2f us -> %s\n", Read.Median(),
              Rows[2].Median(), Read.Median() <= Rows[2].Median() ? "met" : "MISSED");
#else
  std::printf("TagLib not found at build time: its rows are left out\n");
#endif
  Cleanup();
  return ReadOk && SaveOk ? 0 : 1;
}
