// The tag store: the tag area at the end of one MP3 track.
//
// Reads and writes the ID3v1 tag (the last 128 bytes) and the Lyrics3 tag in
// front of it (version 2.00 field by field, version 1 as lyrics), and moves
// lyrics to and from LRC files. Strings are bytes in the ANSI code page; nothing
// here converts characters. Tag operations never throw; LRC import and export
// throw EInOutError for file errors other than "not found" / "no name".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posixfile.h"

class TFrontTagBuilder;

// A list of lines (lyrics, information, image items).
using TStrings = std::vector<std::string>;

inline constexpr std::size_t kIDStringCap = 30;     // ID3v1 field values
inline constexpr std::size_t kDescStringCap = 250;  // long title/artist/album, author
inline constexpr uint8_t kNoGenre = 255;            // ID3Genre without a genre (or a tag)

// What a Lyrics3 tag holds at most. Version 2.00 writes sizes as decimal
// digits: five for a field's data, six for the tag (from "LYRICSBEGIN" to the
// end of its last field). A version 1 tag is found only when its
// "LYRICSBEGIN" starts within the 5100 bytes in front of the ID3v1 tag (in a
// file with fewer than 5111 bytes there, anywhere in them); its text (the
// lyrics lines, each ended by CR LF) then takes at most 5100 - 11 - 9 bytes.
inline constexpr std::size_t kLyrics3MaxField = 99999;
inline constexpr std::size_t kLyrics3MaxTag = 999999;
inline constexpr std::size_t kLyrics3V1Window = 5100;
inline constexpr std::size_t kLyrics3V1MaxText = kLyrics3V1Window - 11 - 9;

// An input/output error of the LRC import or export, with the system error code.
class EInOutError : public std::runtime_error {
 public:
  EInOutError(const std::string& What, int ErrorCode) : std::runtime_error(What), FErrorCode(ErrorCode) {}
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

struct TLRCText;  // tags/lrctext.h

// The 7 characters of S from position P (1-based) form "[mm:ss]".
bool IsStampAt(std::string_view S, std::size_t P);

// The index (1..8) of a three-letter id in the Lyrics3 field table
// (IND LYR INF AUT EAL EAR ETT IMG), 0 when absent. Exact comparison.
int FieldIndex(std::string_view Id);

// Splits a Lyrics3 field's text (ending at its first zero byte) into List:
// lines end at CR (and an LF right after it); lines are cut to 501 characters,
// trailing blanks go, control characters become blanks. The last line (after
// the last CR) stays as it is.
void SplitLines(std::string_view Text, TStrings& List);

struct TGenreItem {
  std::string Name;
  uint8_t Number;
};

// An unknown Lyrics3 v2.00 field kept across a rewrite: the 8 header bytes
// exactly as read, and the data (as many bytes as the header states).
struct TKeptField {
  std::string Header;
  std::string Data;
};

class TMP3TagFile {
 public:
  TMP3TagFile();
  virtual ~TMP3TagFile();
  TMP3TagFile(const TMP3TagFile&) = delete;
  TMP3TagFile& operator=(const TMP3TagFile&) = delete;

  // Properties. Setting FileName closes the file and resets the record. A
  // name longer than 255 characters is held cut, and such a record opens
  // nothing: the cut name would be another file.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string_view Name);
  bool ID3TagValid() const { return FID3TagValid; }
  uint8_t Lyrics3Ver() const { return FLyrics3Ver; }
  std::string ID3Title() const;
  void SetID3Title(std::string_view Value);
  std::string ID3Artist() const;
  void SetID3Artist(std::string_view Value);
  std::string ID3Album() const;
  void SetID3Album(std::string_view Value);
  std::string ID3Comments() const;
  void SetID3Comments(std::string_view Value);
  std::string ID3Year() const;
  void SetID3Year(std::string_view Value);
  uint8_t ID3Genre() const;  // 255 without a tag
  void SetID3Genre(uint8_t Value);
  std::string ID3GenreText() const;
  const std::string& LyricsAuthor() const { return FLyricsAuthor; }
  void SetLyricsAuthor(std::string_view Value);
  // Folders separated by ";", cut to 255 characters; a folder cut short is
  // not searched.
  const std::string& LRCSearchPath() const { return FLRCSearchPath; }
  void SetLRCSearchPath(std::string_view Value);

  // What the record holds, for tools and tests.
  int64_t TagStart() const { return FTagStart; }  // -1 while unknown
  const std::string& ExtTitle() const { return FExtTitle; }
  const std::string& ExtArtist() const { return FExtArtist; }
  const std::string& ExtAlbum() const { return FExtAlbum; }
  const std::array<uint8_t, 128>& ID3Block() const { return FID3Block; }
  // The genre names; each item carries its number. The editor sorts it by name.
  std::vector<TGenreItem>& Genres() { return FGenres; }
  const std::vector<TGenreItem>& Genres() const { return FGenres; }

  // Opens FileName for reading and writing (ReadOnly: reading only). Reads
  // until CloseFile see one snapshot of the file's end (its size when opened);
  // a save takes a fresh one, so it works on the file as it is now.
  //
  // Before opening, a save of this track that was cut short (a killed program,
  // a power cut) is completed from its journal, so reads never see half a save.
  bool OpenFile(bool ReadOnly);
  void CloseFile();
  bool IsOpen() const { return FHandle >= 0; }
  // The last OpenFile found a save of this track cut short that it could not
  // complete (a read-only disk, another save still running): what it reads
  // may be half old and half new.
  bool SavePending() const { return FSavePending; }

  // Takes the exclusive lock of the open track, held until CloseFile; a save
  // takes it by itself for its duration, a caller takes it earlier to hold it
  // from its read through its save. Another holder is waited for up to
  // LockTimeout(). When the name now leads to another file than the one held
  // open (replaced meanwhile), that file is opened and locked instead. False
  // with errno set: EWOULDBLOCK when another program held the lock throughout.
  bool LockFile();
  bool IsLocked() const { return FLocked; }
  // The identity of the file held open (which a name replaced since no
  // longer leads to); false when none is open.
  bool HeldIdentity(TFileIdentity& Id) const;
  static void SetLockTimeout(int Ms);  // 2000 ms unless set
  static int LockTimeout();

  // Completes every cut-short save whose journal had to be kept in the user's
  // state folder (tracks in folders that cannot take a journal). The first
  // open of each process does it; journals beside tracks are found by the
  // open of the track itself.
  static void RecoverInterruptedSaves();

  bool ReadID3Tag();
  // Absent (null) lists are neither cleared nor filled.
  bool ReadLyrics3(TStrings* Lyrics, TStrings* Info, TStrings* Images);

  // LRC import/export: the file's bytes as they are, parsed and rendered as
  // tags/lrctext.h says (ParseLRC with its defaults, RenderLRC with the
  // record's artist and title). A FileName given is used exactly as it is; an
  // empty one derives the name from the track (see DerivedLRCName). Names
  // longer than 255 characters are not cut: the import does not find them, the
  // export throws (ENAMETOOLONG); the import without any name finds nothing.
  // The text file tried when the LRC file is missing, and the names tried in
  // the folders of LRCSearchPath, are matched in their folder ignoring case as
  // well. A text file found instead goes into Lyrics line by line, as it is.
  bool ImportLRC(std::string_view FileName, TStrings* Lyrics, TStrings* Info);
  bool ExportLRC(std::string_view FileName, const TStrings& Lyrics, const TStrings& Info);
  // The file ImportLRC reads for FileName, PlainText when it is the text file
  // instead of an LRC file; empty when there is none.
  std::string LRCFileFor(std::string_view FileName, bool& PlainText) const;
  // Takes the artist and title of an imported LRC text where the record has
  // none; an artist or title with a value is kept.
  void TakeLRCNames(const TLRCText& Text);
  // The LRC file of the track: an existing file beside it whose name matches
  // the track's name with ".lrc" ignoring case, else that name with the
  // extension in the case of the track's ("song.mp3" -> "song.lrc", "SONG.MP3"
  // -> "SONG.LRC"). Empty when the record has no file name, or when the name
  // would be longer than 255 characters.
  std::string DerivedLRCName() const;

 protected:
  void ResetTag();

  // The bytes at the end of the open file, read in as few calls as possible.
  // One snapshot per open: the file's size is taken when it is opened, and
  // bytes read by ReadID3Tag serve ReadLyrics3 while the file stays open.
  struct TTailImage;
  struct TReadLists;
  std::unique_ptr<TTailImage> FTail;  // set while a file is open
  void NewTail(int64_t FileSize);
  bool FreshTail();             // a new snapshot of the open file; false when its size is unknown
  void CompletePendingSaves();  // under the lock, with the file open for writing

  std::string FFileName;
  bool FNameCut = false;  // FFileName was cut to 255 characters
  int FHandle = -1;
  bool FReadOnly = false;     // the open file is for reading only
  bool FLocked = false;       // this record holds the open file's lock
  bool FSavePending = false;  // OpenFile left a journal of the track's
  std::array<uint8_t, 128> FID3Block{};
  bool FID3TagValid = false;
  uint8_t FLyrics3Ver = 0;
  int64_t FTagStart = -1;
  std::string FLyricsAuthor;
  std::string FExtTitle;
  std::string FExtArtist;
  std::string FExtAlbum;
  std::vector<TKeptField> FKeptFields;
  bool FRereading = false;
  std::string FLRCSearchPath;
  bool FSearchPathCut = false;  // its last folder was cut at 255 characters: not searched
  std::vector<TGenreItem> FGenres;

 private:
  bool ReadVersion1(TTailImage& Image, TReadLists& Lists);
  bool ReadVersion2(TTailImage& Image, TReadLists& Lists);
  void FillGenres();
  void BeginTag();
  std::string FieldText(std::size_t Offset, std::size_t Width) const;
  std::string LongField(std::size_t Offset, const std::string& Ext) const;
  void StoreShort(std::size_t Offset, std::size_t Width, std::string_view Value);
  void StoreLong(std::size_t Offset, std::string& Ext, std::string_view Value);
};

class TMP3TagWriteFile : public TMP3TagFile {
 public:
  // Replaces the tag area (Lyrics3 and ID3v1 tags) and cuts the file after it.
  // Version: 0 keeps the file's version, 1 writes a version 1 tag, else 2.00.
  //
  // A save is all or nothing: it takes the track's lock, writes the new area
  // with where it goes to a journal first, then the track, then removes the
  // journal; cut short anywhere (a kill, a power cut) the next open completes it
  // from the journal, and a failed write puts the old area back. The audio in
  // front of the tag area is never written.
  //
  // False, with the file as it was and LastSaveError() telling why (but see
  // Pending), when the file cannot be opened, locked or read, when it is no
  // longer the file expected (SetExpectedIdentity), when the tag cannot be
  // stored (a field over kLyrics3MaxField bytes, a tag over kLyrics3MaxTag, a
  // version 1 tag the reader would not find again: LastTooLarge() names what),
  // when the file is no MPEG audio (NotMp3), or when a write fails.
  bool WriteLyrics3(const TStrings& Lyrics, const TStrings& Info, const TStrings& Images, uint8_t Version);
  // Replaces the ID3v1 tag, or appends one, in the same safe way.
  bool WriteID3V1Tag();

  enum class TSaveError {
    None,
    Open,        // the file cannot be opened for writing (also: opened read-only)
    Locked,      // another program held the track's lock throughout the wait
    Changed,     // the track is not the one expected any more
    TooLarge,    // the tag does not fit the Lyrics3 format
    Read,        // the old tag area cannot be read
    Write,       // a write, sync or cut failed, or the journal could not be written
    Pending,     // a write failed and the old area could not be put back either: the
                 // track holds neither; its journal completes the save at the next open
    Front,       // the tag at the track's start cannot be written (LastSaveDetail says why)
    HardLinked,  // the track must be written anew, but it has other names (hard links)
    NoSpace,     // the track must be written anew, and its disk has too little room
    NotMp3,      // the file is no MPEG audio (neither an ID3v2 header, a frame nor a tag): nothing written
  };
  // Why the last save failed; None after one that succeeded.
  TSaveError LastSaveError() const { return FSaveError; }
  // What a save refused as TooLarge could not store: the part of the tag, the
  // bytes it would take (a list: its lines, each ended by CR LF) and the most
  // the format holds for it. Part None after any other outcome.
  enum class TTagPart { None, Lyrics, Info, Images, WholeTag };
  struct TTooLarge {
    TTagPart Part = TTagPart::None;
    std::size_t Size = 0;
    std::size_t Limit = 0;
  };
  const TTooLarge& LastTooLarge() const { return FTooLarge; }
  int LastSaveErrno() const { return FSaveErrno; }  // the system's error, 0 when none
  // A sentence on the last failure where the error alone does not tell (the
  // front tag refused, a hard link, the room needed); empty otherwise.
  const std::string& LastSaveDetail() const { return FSaveDetail; }

  // With a builder (not owned; null: none), a save also replaces the tag at
  // the track's start as the builder plans it, all or nothing with the tag
  // area. A front that keeps its size is written in place through the journal;
  // else the track is written anew beside itself (audio copied unchanged,
  // holes kept, mode, owner and extended attributes copied), synced and
  // renamed over the old one, and the record holds the new file (its lock
  // too). Refused, with nothing written: a front the builder refuses (Front),
  // a track with other hard links (HardLinked), too little room (NoSpace). A
  // save cut short leaves the old track or the new one; the next open removes
  // the unfinished new file.
  void SetFrontBuilder(TFrontTagBuilder* Builder) { FFrontBuilder = Builder; }
  // With an identity, a save checks under the lock that the track still has it
  // (same file, size and modification time) and fails with Changed otherwise;
  // a successful save moves it on to the saved identity. Null: no check.
  // Naming another file does not clear it.
  void SetExpectedIdentity(const TFileIdentity* Id);
  // The track's identity right after the last successful save, taken under the lock.
  const TFileIdentity& SavedIdentity() const { return FSavedIdentity; }
  // Saves make the journal and the track durable before they return (fsync);
  // without, a save still survives a killed program but not a power cut.
  void SetSyncWrites(bool Sync) { FSync = Sync; }
  bool SyncWrites() const { return FSync; }

 private:
  bool BuildVersion2(const TStrings& Lyrics, const TStrings& Info, const TStrings& Images, std::string& Out);
  bool BuildVersion1(const TStrings& Lyrics, int64_t Start, std::string& Out);
  bool Fits(TTagPart Part, std::size_t Size, std::size_t Limit);  // else notes what is too large
  bool BeginSave();
  void EndSave();
  bool Fail(TSaveError Error, int Errno);
  bool ReplaceTagArea(int64_t Start, const std::string& NewArea);
  bool ReplaceAreas(int64_t Start, const std::string& NewArea, int64_t FrontAt = 0, const std::string& Front = {},
                    const std::string& OldFront = {});
  bool SaveWithFront(int64_t Start, const std::string& NewArea);
  bool RewriteTrack(int64_t OldFrontSize, const std::string& NewFront, int64_t Start, const std::string& NewArea);

  TSaveError FSaveError = TSaveError::None;
  int FSaveErrno = 0;
  std::string FSaveDetail;
  TFrontTagBuilder* FFrontBuilder = nullptr;
  TTooLarge FTooLarge;
  bool FHasExpected = false;
  TFileIdentity FExpected;
  TFileIdentity FSavedIdentity;
  bool FSync = true;
  bool FSaveOpened = false;  // BeginSave opened the file
  bool FSaveLocked = false;  // BeginSave took the lock
};
