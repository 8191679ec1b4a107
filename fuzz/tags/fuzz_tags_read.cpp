// Fuzzes reading a tag area from arbitrary bytes, and the save round trip.
//
// The input becomes a whole track file. It is read as the editor loads it
// (ID3v1, then Lyrics3 with all lists), saved back with WriteLyrics3 version 2,
// and read again, several rounds:
//  - a refused save leaves the file as it was; a save never touches the bytes
//    in front of the tag area and starts the new tag where the old one started;
//  - the ID3v1 image, title, artist, album and author survive a save;
//  - lyrics and information keep their number of lines and every line but the
//    last (which a read hands over unchanged, line feeds and all);
//  - after one save everything reads back the same, and once the image items
//    are normalised too, a further save writes the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "tags/tags.h"

namespace {

#define FUZZ_CHECK(Cond)                                                          \
  do {                                                                            \
    if (!(Cond)) {                                                                \
      std::fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, \
                   #Cond);                                                        \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

std::string GPath;

void RemoveTemp() {
  if (!GPath.empty()) ::unlink(GPath.c_str());
}

// A per-process track file, on a RAM file system when there is one.
const std::string& TrackPath() {
  if (GPath.empty()) {
    const char* Dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    if (!Dir || !*Dir) Dir = "/tmp";
    GPath = std::string(Dir) + "/versemark-fuzz-read-" + std::to_string(::getpid()) + ".mp3";
    std::atexit(RemoveTemp);
  }
  return GPath;
}

void WriteWhole(const std::string& Path, const uint8_t* Data, std::size_t Size) {
  int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(Fd >= 0);
  std::size_t Done = 0;
  while (Done < Size) {
    ssize_t N = ::write(Fd, Data + Done, Size - Done);
    FUZZ_CHECK(N > 0);
    Done += static_cast<std::size_t>(N);
  }
  ::close(Fd);
}

std::string ReadWhole(const std::string& Path) {
  std::string S;
  int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(Fd >= 0);
  char Buf[16384];
  ssize_t N;
  while ((N = ::read(Fd, Buf, sizeof Buf)) > 0) S.append(Buf, static_cast<std::size_t>(N));
  ::close(Fd);
  return S;
}

struct TRead {
  bool ID3Valid = false;
  uint8_t Ver = 0;
  int64_t Start = -1;
  std::array<uint8_t, 128> Block{};
  std::string Title, Artist, Album, Author;
  TStrings Lyrics, Info, Images;
};

// Loads the track as the editor does; ExplicitOpen also opens and closes it
// around the reads, else the reads open the file themselves.
TRead Load(TMP3TagWriteFile& Rec, bool ExplicitOpen) {
  TRead R;
  Rec.SetFileName(TrackPath());
  if (ExplicitOpen) FUZZ_CHECK(Rec.OpenFile(false));
  R.ID3Valid = Rec.ReadID3Tag();
  Rec.ReadLyrics3(&R.Lyrics, &R.Info, &R.Images);
  if (ExplicitOpen) Rec.CloseFile();
  FUZZ_CHECK(!Rec.IsOpen());
  FUZZ_CHECK(R.ID3Valid == Rec.ID3TagValid());
  R.Ver = Rec.Lyrics3Ver();
  R.Start = Rec.TagStart();
  R.Block = Rec.ID3Block();
  R.Title = Rec.ID3Title();
  R.Artist = Rec.ID3Artist();
  R.Album = Rec.ID3Album();
  R.Author = Rec.LyricsAuthor();
  if (std::getenv("VERSEMARK_FUZZ_VERBOSE"))
    std::fprintf(stderr, "read: id3 %d ver %d start %lld lyrics %zu info %zu images %zu\n",
                 R.ID3Valid, R.Ver, static_cast<long long>(R.Start), R.Lyrics.size(),
                 R.Info.size(), R.Images.size());
  return R;
}

bool HasTag(const std::string& File) {
  return File.size() >= 128 && File.compare(File.size() - 128, 3, "TAG") == 0;
}

// What holds for any read of any file.
void CheckRead(const TRead& R, const std::string& File) {
  const int64_t Size = static_cast<int64_t>(File.size());
  FUZZ_CHECK(R.ID3Valid == HasTag(File));
  if (!R.ID3Valid) {
    for (uint8_t B : R.Block) FUZZ_CHECK(B == 0);
  } else {
    FUZZ_CHECK(std::memcmp(R.Block.data(), File.data() + Size - 128, 128) == 0);
  }
  FUZZ_CHECK(R.Ver <= 2);
  FUZZ_CHECK(R.Start >= 0 && R.Start <= Size);
  // Without a Lyrics3 tag the area starts at the ID3v1 tag or the file's end,
  // unless a version 1 end marker whose start marker was not found is there.
  const bool V1End = Size >= 137 && File.compare(File.size() - 137, 9, "LYRICSEND") == 0;
  if (R.Ver == 0 && !V1End) FUZZ_CHECK(R.Start == (R.ID3Valid ? Size - 128 : Size));
  FUZZ_CHECK(R.Title.size() <= kDescStringCap && R.Artist.size() <= kDescStringCap &&
             R.Album.size() <= kDescStringCap && R.Author.size() <= kDescStringCap);
  // Lines split off at a carriage return are trimmed, have no control
  // characters and at most 501 characters; no line holds a zero byte.
  for (const TStrings* List : {&R.Lyrics, &R.Info}) {
    for (std::size_t I = 0; I < List->size(); ++I) {
      const std::string& Line = (*List)[I];
      FUZZ_CHECK(Line.find('\0') == std::string::npos);
      if (I + 1 == List->size()) continue;
      FUZZ_CHECK(Line.size() <= 501);
      for (char C : Line) FUZZ_CHECK(static_cast<unsigned char>(C) >= 32);
      if (Line.size() > 1) FUZZ_CHECK(Line.back() != ' ');
    }
  }
}

bool SameButLast(const TStrings& A, const TStrings& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I + 1 < A.size(); ++I)
    if (A[I] != B[I]) return false;
  return true;
}

// Saves what R holds through Rec (which read it) and checks the file around it.
// Returns false when the save was refused (the file is then unchanged), or
// when the next read will rightly see a different tag area: no Lyrics3 tag was
// written and the kept bytes in front of the ID3v1 tag end in a Lyrics3 end
// marker (left of a damaged tag), which the next read takes as the tag's end.
bool Save(TMP3TagWriteFile& Rec, const TRead& R, const std::string& Before, std::string& After) {
  bool Ok = Rec.WriteLyrics3(R.Lyrics, R.Info, R.Images, 2);
  FUZZ_CHECK(!Rec.IsOpen());
  After = ReadWhole(TrackPath());
  if (std::getenv("VERSEMARK_FUZZ_VERBOSE"))
    std::fprintf(stderr, "save: %s, %zu -> %zu bytes\n", Ok ? "written" : "refused",
                 Before.size(), After.size());
  if (!Ok) {
    FUZZ_CHECK(After == Before);
    return false;
  }
  const auto Start = static_cast<std::size_t>(R.Start);
  FUZZ_CHECK(Rec.TagStart() == R.Start);
  FUZZ_CHECK(After.size() >= Start + 128);
  FUZZ_CHECK(After.compare(0, Start, Before, 0, Start) == 0);
  std::array<uint8_t, 128> Expected = R.Block;
  std::memcpy(Expected.data(), "TAG", 3);
  FUZZ_CHECK(std::memcmp(Expected.data(), After.data() + After.size() - 128, 128) == 0);
  if (After.size() == Start + 128 && Start >= 9 &&
      (After.compare(Start - 9, 9, "LYRICS200") == 0 || After.compare(Start - 9, 9, "LYRICSEND") == 0))
    return false;
  return true;
}

void CheckSameTag(const TRead& A, const TRead& B) {
  FUZZ_CHECK(B.Start == A.Start);
  FUZZ_CHECK(B.Title == A.Title);
  FUZZ_CHECK(B.Artist == A.Artist);
  FUZZ_CHECK(B.Album == A.Album);
  FUZZ_CHECK(B.Author == A.Author);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  WriteWhole(TrackPath(), Data, Size);
  std::string File0(reinterpret_cast<const char*>(Data), Size);

  TMP3TagWriteFile Rec1;
  TRead R1 = Load(Rec1, true);
  CheckRead(R1, File0);

  std::string File1;
  if (!Save(Rec1, R1, File0, File1)) return 0;
  TMP3TagWriteFile Rec2;
  TRead R2 = Load(Rec2, false);
  CheckRead(R2, File1);
  FUZZ_CHECK(R2.ID3Valid);
  CheckSameTag(R1, R2);
  FUZZ_CHECK(SameButLast(R1.Lyrics, R2.Lyrics));
  FUZZ_CHECK(SameButLast(R1.Info, R2.Info));

  std::string File2;
  if (!Save(Rec2, R2, File1, File2)) return 0;
  TMP3TagWriteFile Rec3;
  TRead R3 = Load(Rec3, false);
  CheckRead(R3, File2);
  CheckSameTag(R2, R3);
  FUZZ_CHECK(R3.Block == R2.Block);
  FUZZ_CHECK(R3.Lyrics == R2.Lyrics);
  FUZZ_CHECK(R3.Info == R2.Info);

  std::string File3;
  if (!Save(Rec3, R3, File2, File3)) return 0;
  TMP3TagWriteFile Rec4;
  TRead R4 = Load(Rec4, false);
  CheckSameTag(R3, R4);
  FUZZ_CHECK(R4.Images == R3.Images);
  std::string File4;
  if (!Save(Rec4, R4, File3, File4)) return 0;
  FUZZ_CHECK(File4 == File3);
  return 0;
}
