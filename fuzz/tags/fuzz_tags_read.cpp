// Fuzzes reading a tag area from arbitrary bytes, and saving it back.
//
// The input becomes a whole track file, read as the editor loads it
// (ReadTrackTags: ID3v1, then, only with an ID3v1 tag, Lyrics3 with all
// lists), and where the tag area starts. Every read is compared with the plain
// reading of the same bytes (tests/common/tagmodel.h). The track is
// saved as a version 1 tag and through WriteID3V1Tag (checked byte by byte),
// and saved with WriteLyrics3 version 2 and read again, several rounds:
//  - a refused save leaves the file as it was; a save never touches the bytes
//    in front of the tag area and starts the new tag where the old one started;
//  - the ID3v1 image, title, artist, album and author survive a save;
//  - lyrics and information keep their number of lines and every line but the
//    last (which a read hands over unchanged, line feeds and all);
//  - after one save everything reads back the same, and once the image items
//    are normalised too, a further save writes the same bytes;
//  - a file that is no MPEG audio takes no tag at all.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "fuzzfiles.h"
#include "tags/mp3check.h"
#include "tags/tracktags.h"
#include "tests/common/tagmodel.h"

namespace {

using namespace fuzzfiles;

std::string GPath;

void RemoveTemp() {
  if (!GPath.empty()) ::unlink(GPath.c_str());
}

// A per-process track file, on a RAM file system when there is one.
const std::string& TrackPath() {
  if (GPath.empty()) {
    GPath = ScratchBase("read") + ".mp3";
    std::atexit(RemoveTemp);
  }
  return GPath;
}

// A load: the track's tags as the editor reads them, the ID3v1 image, and
// where the tag area starts (also without an ID3v1 tag, when the editor reads
// no Lyrics3 tag but a save still replaces the area from there).
struct TRead : TTrackTags {
  std::array<uint8_t, 128> Block{};
  int64_t AreaStart = -1;
};

// Loads the track as the editor does; ExplicitOpen also opens and closes it
// around the reads, else the reads open the file themselves.
TRead Load(TMP3TagWriteFile& Rec, bool ExplicitOpen) {
  TRead R;
  Rec.SetFileName(TrackPath());
  if (ExplicitOpen) FUZZ_CHECK(Rec.OpenFile(false));
  FUZZ_CHECK(ReadTrackTags(Rec, R) == R.HasID3);
  if (ExplicitOpen) Rec.CloseFile();
  R.AreaStart = R.TagStart;
  if (!R.HasID3) {  // asked of another record: Rec holds what the editor read
    TMP3TagFile Probe;
    Probe.SetFileName(TrackPath());
    Probe.ReadLyrics3(nullptr, nullptr, nullptr);
    R.AreaStart = Probe.TagStart();
  }
  FUZZ_CHECK(!Rec.IsOpen());
  FUZZ_CHECK(R.HasID3 == Rec.ID3TagValid());
  R.Block = Rec.ID3Block();
  if (std::getenv("VERSEMARK_FUZZ_VERBOSE"))
    std::fprintf(stderr, "read: id3 %d ver %d start %lld lyrics %zu info %zu images %zu\n", R.HasID3, R.Lyrics3Ver,
                 static_cast<long long>(R.AreaStart), R.Lyrics.size(), R.Info.size(), R.Images.size());
  return R;
}

bool HasTag(const std::string& File) { return File.size() >= 128 && File.compare(File.size() - 128, 3, "TAG") == 0; }

// What holds for any read of any file.
void CheckRead(const TRead& R, const std::string& File) {
  const int64_t Size = static_cast<int64_t>(File.size());
  FUZZ_CHECK(R.HasID3 == HasTag(File));
  if (!R.HasID3) {
    for (uint8_t B : R.Block) FUZZ_CHECK(B == 0);
    FUZZ_CHECK(static_cast<const TTrackTags&>(R) == TTrackTags{});  // the editor reads nothing more
  } else {
    FUZZ_CHECK(std::memcmp(R.Block.data(), File.data() + Size - 128, 128) == 0);
  }
  FUZZ_CHECK(R.Lyrics3Ver <= 2);
  FUZZ_CHECK(R.AreaStart >= 0 && R.AreaStart <= Size);
  // Without a Lyrics3 tag the area starts at the ID3v1 tag, unless a version 1
  // end marker whose start marker was not found is there.
  const bool V1End = Size >= 137 && File.compare(File.size() - 137, 9, "LYRICSEND") == 0;
  if (R.HasID3 && R.Lyrics3Ver == 0 && !V1End) FUZZ_CHECK(R.AreaStart == Size - 128);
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

// The read matches the plain reading of the same bytes.
void CheckModel(const TRead& R, const std::string& File) {
  const tagmodel::TTail M = tagmodel::ReadTail(File);
  FUZZ_CHECK(R.Block == M.Id3Block);
  FUZZ_CHECK(R.AreaStart == M.AreaStart);
  FUZZ_CHECK(static_cast<const TTrackTags&>(R) == tagmodel::TrackTagsOf(M));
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
    std::fprintf(stderr, "save: %s, %zu -> %zu bytes\n", Ok ? "written" : "refused", Before.size(), After.size());
  if (!Ok) {
    FUZZ_CHECK(After == Before);
    return false;
  }
  const auto Start = static_cast<std::size_t>(R.AreaStart);
  FUZZ_CHECK(Rec.TagStart() == R.AreaStart);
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
  FUZZ_CHECK(B.AreaStart == A.AreaStart);
  FUZZ_CHECK(B.Title == A.Title);
  FUZZ_CHECK(B.Artist == A.Artist);
  FUZZ_CHECK(B.Album == A.Album);
  FUZZ_CHECK(B.Author == A.Author);
}

// A version 1 save writes "LYRICSBEGIN", the lyrics lines each ended by CR LF
// and "LYRICSEND" at the tag area's start (nothing when there are no lyrics),
// then the ID3v1 tag; WriteID3V1Tag replaces or appends only the ID3v1 tag.
// Whatever is written reads back as the model reads those bytes.
void CheckOtherWrites(const std::string& File0) {
  const auto* Bytes = reinterpret_cast<const uint8_t*>(File0.data());
  WriteWhole(TrackPath(), Bytes, File0.size());
  // No MPEG audio (no ID3v2 header or frame at its start, no tag at its end):
  // every save is refused and leaves the file as it was.
  const std::size_t TailSize = std::min(File0.size(), kMp3TailBytes);
  if (!LooksLikeMp3(std::string_view(File0).substr(0, kMp3HeadBytes),
                    std::string_view(File0).substr(File0.size() - TailSize))) {
    TMP3TagWriteFile Rec;
    Load(Rec, true);
    FUZZ_CHECK(!Rec.WriteLyrics3({"x"}, {}, {}, 2));
    FUZZ_CHECK(Rec.LastSaveError() == TMP3TagWriteFile::TSaveError::NotMp3);
    FUZZ_CHECK(!Rec.WriteID3V1Tag());
    FUZZ_CHECK(Rec.LastSaveError() == TMP3TagWriteFile::TSaveError::NotMp3);
    FUZZ_CHECK(ReadWhole(TrackPath()) == File0);
    return;
  }
  TMP3TagWriteFile Rec;
  TRead R = Load(Rec, true);
  bool Ok = Rec.WriteLyrics3(R.Lyrics, R.Info, R.Images, 1);
  FUZZ_CHECK(!Rec.IsOpen());
  std::string After = ReadWhole(TrackPath());
  const auto Start = static_cast<std::size_t>(R.AreaStart);
  std::string Text;
  for (const auto& L : R.Lyrics) Text += L + "\r\n";
  // Refused only when the reader would not find the tag: its start marker
  // more than 5100 bytes before the ID3v1 tag.
  const std::size_t TagLen = Text.empty() ? 0 : Text.size() + 20;
  FUZZ_CHECK(Ok == (TagLen <= 5100 || Start + TagLen < 5111));
  if (!Ok) {
    FUZZ_CHECK(After == File0);
  } else {
    std::string Area = Text.empty() ? std::string() : "LYRICSBEGIN" + Text + "LYRICSEND";
    Area.append(reinterpret_cast<const char*>(R.Block.data()), 128);
    Area.replace(Area.size() - 128, 3, "TAG");
    FUZZ_CHECK(After.size() == Start + Area.size());
    FUZZ_CHECK(After.compare(0, Start, File0, 0, Start) == 0);
    FUZZ_CHECK(After.compare(Start, Area.size(), Area) == 0);
    TMP3TagWriteFile Back;
    TRead B = Load(Back, false);
    CheckModel(B, After);
    if (!Text.empty()) FUZZ_CHECK(B.Lyrics3Ver == 1);  // a version 1 tag written is found again
  }

  WriteWhole(TrackPath(), Bytes, File0.size());
  TMP3TagWriteFile Rec2;
  TRead R2 = Load(Rec2, false);
  FUZZ_CHECK(Rec2.WriteID3V1Tag());
  FUZZ_CHECK(!Rec2.IsOpen());
  After = ReadWhole(TrackPath());
  const std::size_t Keep = HasTag(File0) ? File0.size() - 128 : File0.size();
  std::array<uint8_t, 128> Expected = R2.Block;
  std::memcpy(Expected.data(), "TAG", 3);
  FUZZ_CHECK(After.size() == Keep + 128);
  FUZZ_CHECK(After.compare(0, Keep, File0, 0, Keep) == 0);
  FUZZ_CHECK(std::memcmp(After.data() + Keep, Expected.data(), 128) == 0);
  TMP3TagWriteFile Back2;
  CheckModel(Load(Back2, false), After);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  std::string File0(reinterpret_cast<const char*>(Data), Size);
  CheckOtherWrites(File0);
  WriteWhole(TrackPath(), Data, Size);

  TMP3TagWriteFile Rec1;
  TRead R1 = Load(Rec1, true);
  CheckRead(R1, File0);
  CheckModel(R1, File0);

  std::string File1;
  if (!Save(Rec1, R1, File0, File1)) return 0;
  TMP3TagWriteFile Rec2;
  TRead R2 = Load(Rec2, false);
  CheckRead(R2, File1);
  CheckModel(R2, File1);
  FUZZ_CHECK(R2.HasID3);
  CheckSameTag(R1, R2);
  FUZZ_CHECK(SameButLast(R1.Lyrics, R2.Lyrics));
  FUZZ_CHECK(SameButLast(R1.Info, R2.Info));

  std::string File2;
  if (!Save(Rec2, R2, File1, File2)) return 0;
  TMP3TagWriteFile Rec3;
  TRead R3 = Load(Rec3, false);
  CheckRead(R3, File2);
  CheckModel(R3, File2);
  CheckSameTag(R2, R3);
  FUZZ_CHECK(R3.Block == R2.Block);
  FUZZ_CHECK(R3.Lyrics == R2.Lyrics);
  FUZZ_CHECK(R3.Info == R2.Info);

  std::string File3;
  if (!Save(Rec3, R3, File2, File3)) return 0;
  TMP3TagWriteFile Rec4;
  TRead R4 = Load(Rec4, false);
  CheckModel(R4, File3);
  CheckSameTag(R3, R4);
  FUZZ_CHECK(R4.Images == R3.Images);
  std::string File4;
  if (!Save(Rec4, R4, File3, File4)) return 0;
  FUZZ_CHECK(File4 == File3);
  return 0;
}
