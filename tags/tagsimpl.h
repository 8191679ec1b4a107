// Internals shared by the tag store's files: formats, the open scope and the
// in-memory image of a file's end.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posixfile.h"
#include "tags/tags.h"

namespace tagsimpl {

inline constexpr std::size_t kShortCap = 255;

// ID3v1 image offsets.
constexpr std::size_t kTitleOfs = 3, kArtistOfs = 33, kAlbumOfs = 63, kYearOfs = 93, kCommentOfs = 97, kGenreOfs = 127;

// Lyrics3 v2.00 field table, index 1..8.
constexpr const char* kFieldIds[] = {"IND", "LYR", "INF", "AUT", "EAL", "EAR", "ETT", "IMG"};
enum { fiNone = 0, fiIND, fiLYR, fiINF, fiAUT, fiEAL, fiEAR, fiETT, fiIMG };

constexpr std::string_view kBegin = "LYRICSBEGIN";
constexpr std::string_view kEnd200 = "LYRICS200";
constexpr std::string_view kEnd1 = "LYRICSEND";

inline bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// How many of the Avail bytes in front of the ID3v1 tag the reader searches
// for a version 1 tag's start: the last kLyrics3V1Window, all of them when
// there are fewer than kLyrics3V1Window + 11.
inline int64_t Version1Window(int64_t Avail) {
  const int64_t Window = static_cast<int64_t>(kLyrics3V1Window);
  return Avail < Window + 11 ? Avail : Window;
}

inline std::string_view CutAtZero(std::string_view S) {
  std::size_t Z = S.find('\0');
  return Z == std::string_view::npos ? S : S.substr(0, Z);
}

// Keeps a track open for one operation: a closed track is opened for reading
// and writing and closed again when the operation ends; an open one stays open.
class TOpenScope {
 public:
  explicit TOpenScope(TMP3TagFile& File) : FFile(File), FOpened(!File.IsOpen()) {
    if (FOpened) FOpened = File.OpenFile(false);
  }
  ~TOpenScope() {
    if (FOpened) FFile.CloseFile();
  }
  TOpenScope(const TOpenScope&) = delete;
  TOpenScope& operator=(const TOpenScope&) = delete;
  bool IsOpen() const { return FFile.IsOpen(); }
  bool Opened() const { return FOpened; }

 private:
  TMP3TagFile& FFile;
  bool FOpened;
};

// Completes a cut-short save of the track Name before it is opened: once per
// process the journals of the user's state folder, then the journal beside
// Name (one failed lookup when there is none). True when a journal of the
// user's for Name is left: its save could not be completed (a read-only
// disk, another save running).
bool RecoverJournals(const std::string& Name);

}  // namespace tagsimpl

// ---- The bytes at the end of a file.

// Holds one contiguous range of the file, grown on demand. Reads through it
// give exactly what positioned reads of the file would give (short at the end
// of the file); a read error makes the bytes missing, as if the read fell
// short, and is remembered in Failed.
struct TMP3TagFile::TTailImage {
  int Fd = -1;
  int64_t FileSize = 0;
  bool Failed = false;  // a read error (or a file cut short since it was opened)
  int64_t Start = 0;    // Buf holds [Start, Start + Size)
  std::unique_ptr<char[]> Buf;
  std::size_t Size = 0;

  int64_t End() const { return Start + static_cast<int64_t>(Size); }

  // Makes [From, To) available, clamped to the file; false on a read error.
  // A gap between the request and the held range is read along with it.
  bool Ensure(int64_t From, int64_t To) {
    if (From < 0) From = 0;
    if (To > FileSize) To = FileSize;
    if (From >= To) return true;
    if (Size == 0) {
      Start = From;
    } else {
      if (From > Start) From = Start;
      if (To < End()) To = End();
      if (From == Start && To == End()) return true;
    }
    const std::size_t NewSize = static_cast<std::size_t>(To - From);
    std::unique_ptr<char[]> NewBuf(new char[NewSize]);
    if (Size == 0) {
      if (!Load(NewBuf.get(), From, To)) return false;
    } else {
      const std::size_t Front = static_cast<std::size_t>(Start - From);
      if (Front > 0 && !Load(NewBuf.get(), From, Start)) return false;
      std::memcpy(NewBuf.get() + Front, Buf.get(), Size);
      if (To > End() && !Load(NewBuf.get() + Front + Size, End(), To)) return false;
    }
    Buf = std::move(NewBuf);
    Start = From;
    Size = NewSize;
    return true;
  }

  // The bytes of [Offset, Offset + Count) that the file holds.
  std::string_view Read(int64_t Offset, int64_t Count) {
    if (Offset < 0 || Count <= 0 || Offset >= FileSize) return {};
    int64_t To = Count > FileSize - Offset ? FileSize : Offset + Count;
    if (!Ensure(Offset, To)) return {};
    return std::string_view(Buf.get() + (Offset - Start), static_cast<std::size_t>(To - Offset));
  }

  // Count bytes from Back bytes before the file's end. The last 143 bytes (a
  // Lyrics3 tag's size field and end marker, and the ID3v1 tag) come in one read.
  std::string_view ReadEnd(int64_t Back, int64_t Count) {
    Ensure(FileSize - 143, FileSize);
    return Read(FileSize - Back, Count);
  }

  // The held bytes of [From, To); the range must be held.
  std::string Bytes(int64_t From, int64_t To) const {
    return std::string(Buf.get() + (From - Start), static_cast<std::size_t>(To - From));
  }

 private:
  bool Load(char* Dest, int64_t From, int64_t To) {
    if (FileReadAt(Fd, Dest, static_cast<std::size_t>(To - From), From) == To - From) return true;
    Failed = true;
    return false;
  }
};

// The caller's lists during a read. A list not filled by the read is emptied
// when the read ends; filling reuses the strings it held before.
struct TMP3TagFile::TReadLists {
  TStrings* Lyrics = nullptr;
  TStrings* Info = nullptr;
  TStrings* Images = nullptr;
  bool Filled[3] = {false, false, false};

  void Fill(int Which, TStrings* List, std::string_view Text) {
    SplitLines(Text, *List);
    Filled[Which] = true;
  }
  ~TReadLists() {
    TStrings* Lists[3] = {Lyrics, Info, Images};
    for (int I = 0; I < 3; ++I) {
      bool FilledAlias = false;  // the same list given twice and filled once
      for (int J = 0; J < 3; ++J) FilledAlias |= Lists[J] == Lists[I] && Filled[J];
      if (Lists[I] && !FilledAlias) Lists[I]->clear();
    }
  }
};
