#include "tags/tags.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posixfile.h"
#include "support/strutil.h"

namespace {

constexpr std::size_t kShortCap = 255;

// ID3v1 image offsets.
constexpr std::size_t kTitleOfs = 3, kArtistOfs = 33, kAlbumOfs = 63, kYearOfs = 93,
                      kCommentOfs = 97, kGenreOfs = 127;

constexpr std::size_t kMaxFieldData = 99999;  // 5 digits
constexpr std::size_t kMaxTagSize = 999999;   // 6 digits

// Lyrics3 v2.00 field table, index 1..8.
constexpr const char* kFieldIds[] = {"IND", "LYR", "INF", "AUT", "EAL", "EAR", "ETT", "IMG"};
enum { fiNone = 0, fiIND, fiLYR, fiINF, fiAUT, fiEAL, fiEAR, fiETT, fiIMG };

constexpr std::string_view kBegin = "LYRICSBEGIN";
constexpr std::string_view kEnd200 = "LYRICS200";
constexpr std::string_view kEnd1 = "LYRICSEND";

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

std::string_view CutAtZero(std::string_view S) {
  std::size_t Z = S.find('\0');
  return Z == std::string_view::npos ? S : S.substr(0, Z);
}

// The text of a list as a field stores it: every line followed by CR LF. A
// zero byte would end the text on reading and lose the lines after it, so it
// is stored as a blank.
std::string FieldListText(const TStrings& List) {
  std::string Text;
  for (const auto& Line : List) {
    Text += Line;
    Text += "\r\n";
  }
  std::replace(Text.begin(), Text.end(), '\0', ' ');
  return Text;
}

// Every character with a code below 32 becomes a blank. Eight bytes are
// checked at a time; most lines hold no such character.
void BlankControls(std::string& Line) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  char* P = Line.data();
  std::size_t N = Line.size(), I = 0;
  auto Word = [P](std::size_t At) {  // 8 bytes from At, at least one below 32
    uint64_t W;
    std::memcpy(&W, P + At, 8);
    return ((W - kOnes * 32) & ~W & kHigh) != 0;
  };
  auto Fix = [P](std::size_t From, std::size_t To) {
    for (std::size_t K = From; K < To; ++K)
      if (static_cast<unsigned char>(P[K]) < 32) P[K] = ' ';
  };
  if (N < 8) return Fix(0, N);
  for (; I + 8 <= N; I += 8)
    if (Word(I)) Fix(I, I + 8);
  if (I < N && Word(N - 8)) Fix(I, N);  // the rest, through the last 8 bytes
}

// An image line "file||description||stamp" to a tab-separated list item.
// The writer turns each tab of a 255-character item into "||", so lines up to
// two characters longer are taken whole and only the item is cut to 255.
std::string ImageLineToItem(std::string_view Line) {
  std::string L = ShortStr(Line, kShortCap + 2);
  std::size_t P = L.find("||");
  if (P == std::string::npos) return L;
  std::string File = L.substr(0, P);
  if (File.empty()) File = " ";
  std::string Rest = L.substr(P + 2);
  std::string Item;
  std::size_t Q = Rest.find("||");
  if (Q != std::string::npos) {
    std::string Desc = Rest.substr(0, Q);
    if (Desc.empty()) Desc = " ";
    Rest = Rest.substr(Q + 2);
    Item = File + '\t' + Desc;
  } else {
    Item = File;
  }
  return ShortStr(Item + '\t' + Rest, kShortCap);
}

// Cuts every leading "[mm:ss.f]" stamp (1 to 3 fraction digits) to "[mm:ss]".
void CutLeadingFractions(std::string& L) {
  std::size_t I = 0;
  for (;;) {
    if (IsStampAt(L, I + 1)) {
      I += 7;
      continue;
    }
    if (L.size() >= I + 9 && L[I] == '[' && IsDigit(L[I + 1]) && IsDigit(L[I + 2]) &&
        L[I + 3] == ':' && IsDigit(L[I + 4]) && IsDigit(L[I + 5]) && L[I + 6] == '.') {
      std::size_t K = I + 7;
      while (K < L.size() && K < I + 10 && IsDigit(L[K])) ++K;
      if (K > I + 7 && K < L.size() && L[K] == ']') {
        L.erase(I + 6, K - (I + 6));  // leaves "[mm:ss]"
        I += 7;
        continue;
      }
    }
    break;
  }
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

// A name derived from another one. With Ext (given in lower case), From's
// extension is replaced by Ext in the case of From's extension: upper case when
// that is all upper case ("SONG.MP3" -> "SONG.LRC"), else lower case
// ("song.mp3" -> "song.lrc"). When no regular file has the derived name, a
// regular file in the same folder whose name matches it ignoring ASCII case
// takes its place (the first in byte order when there are several): file
// names on Linux are case-sensitive, while tracks and their LRC and text files
// often differ in case ("song.mp3" beside "song.LRC"). Without a match the
// derived name stays. Empty when the derived name would be longer than 255
// characters (cut, it would be another file).
std::string DerivedName(std::string_view From, std::string_view Ext = {}) {
  if (From.size() > kShortCap) return {};
  std::string Name(From);
  if (!Ext.empty()) {
    uint16_t DotPos = 0;
    const std::size_t Size = HasExtension(From, DotPos) ? DotPos + Ext.size()
                                                        : From.size() + 1 + Ext.size();
    if (Size > kShortCap) return {};
    const std::string Own = JustExtension(From);
    const bool Upper = UpperStr(Own) == Own && std::any_of(Own.begin(), Own.end(), [](char C) {
                         return C >= 'A' && C <= 'Z';
                       });
    Name = ForceExtension(From, Upper ? UpperStr(Ext) : std::string(Ext));
  }
  const std::string File = JustFilename(Name);
  if (File.empty() || Name.find('\0') != std::string::npos || ExistFile(Name)) return Name;
  const std::string Folder = Name.substr(0, Name.size() - File.size());
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return Name;
  const std::string Key = UpperStr(File);
  std::string Best;
  while (const dirent* Entry = ::readdir(D)) {
    const std::string_view Found = Entry->d_name;
    if (Found.size() == Key.size() && (Best.empty() || Found < Best) && UpperStr(Found) == Key &&
        ExistFile(Folder + std::string(Found)))
      Best = Found;
  }
  ::closedir(D);
  return Best.empty() ? Name : Folder + Best;
}

std::string ErrorText(const char* What, const std::string& Name, int Err) {
  return std::string(What) + " \"" + Name + "\": " + std::strerror(Err);
}

// Reads a file in 2048-byte blocks and hands out its lines.
class TLineReader {
public:
  TLineReader(int Fd, const std::string& Name) : FFd(Fd), FName(Name) {}

  // The next line without its end; false when there is none.
  bool Next(std::string& Line) {
    Line.clear();
    for (;;) {
      if (FIdx == FLen && !Fill()) return !Line.empty();
      if (FSkipLF) {
        FSkipLF = false;
        if (FBlock[FIdx] == '\n') {
          ++FIdx;
          continue;
        }
      }
      const char* Begin = FBlock + FIdx;
      const char* End = FBlock + FLen;
      const char* P = Begin;
      while (P < End && *P != '\r' && *P != '\n') ++P;
      Line.append(Begin, P);
      FIdx = static_cast<std::size_t>(P - FBlock);
      if (P == End) continue;
      FSkipLF = *P == '\r';
      ++FIdx;
      return true;
    }
  }

private:
  bool Fill() {
    if (FEof) return false;
    int64_t N = FileReadAt(FFd, FBlock, sizeof FBlock, FPos);
    if (N < 0) throw EInOutError(ErrorText("Cannot read", FName, errno), errno);
    FPos += N;
    FLen = static_cast<std::size_t>(N);
    FIdx = 0;
    if (N == 0) FEof = true;
    return N > 0;
  }

  int FFd;
  const std::string& FName;
  char FBlock[2048];
  std::size_t FLen = 0, FIdx = 0;
  int64_t FPos = 0;
  bool FEof = false;
  bool FSkipLF = false;
};

}  // namespace

// ---- The bytes at the end of a file.

// Holds one contiguous range of the file, grown on demand. Reads through it
// give exactly what positioned reads of the file would give (short at the end
// of the file); a read error makes the bytes missing, as if the read fell
// short, and is remembered in Failed.
struct TMP3TagFile::TTailImage {
  int Fd = -1;
  int64_t FileSize = 0;
  bool Failed = false;  // a read error (or a file cut short since it was opened)
  int64_t Start = 0;  // Buf holds [Start, Start + Size)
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

// ---- Free functions.

bool IsStampAt(std::string_view S, std::size_t P) {
  if (P == 0 || P > S.size() || S.size() - (P - 1) < 7) return false;
  const char* C = S.data() + (P - 1);
  return C[0] == '[' && IsDigit(C[1]) && IsDigit(C[2]) && C[3] == ':' && IsDigit(C[4]) &&
         IsDigit(C[5]) && C[6] == ']';
}

int FieldIndex(std::string_view Id) {
  for (int I = 0; I < 8; ++I)
    if (Id == kFieldIds[I]) return I + 1;
  return 0;
}

void SplitLines(std::string_view Text, TStrings& List) {
  // Lines are assigned into the list's existing strings, reusing their storage.
  std::size_t Count = 0;
  auto Add = [&List, &Count](std::string_view Line) -> std::string& {
    if (Count < List.size())
      List[Count].assign(Line);
    else
      List.emplace_back(Line);
    return List[Count++];
  };
  Text = CutAtZero(Text);
  std::size_t P = 0;
  for (;;) {
    std::size_t CR = Text.find('\r', P);
    if (CR == std::string_view::npos) {
      Add(Text.substr(P));
      break;
    }
    std::size_t LineEnd = CR;
    if (CR - P > 500) LineEnd = P + 500;
    if (LineEnd != P) {
      while (static_cast<unsigned char>(Text[LineEnd]) <= 32 && LineEnd > P) --LineEnd;
      ++LineEnd;
    }
    BlankControls(Add(Text.substr(P, LineEnd - P)));
    P = CR + 1;
    if (P < Text.size() && Text[P] == '\n') ++P;
    if (P >= Text.size()) break;
  }
  List.resize(Count);
}

// ---- TMP3TagFile: record, properties, ID3v1.

TMP3TagFile::TMP3TagFile() {
  FRereading = false;
  FLRCSearchPath.clear();
  ResetTag();
  FillGenres();
}

TMP3TagFile::~TMP3TagFile() {
  CloseFile();
  ResetTag();
}

void TMP3TagFile::ResetTag() {
  FHandle = -1;
  FTail.reset();
  FID3Block.fill(0);
  FID3TagValid = false;
  FFileName.clear();
  FNameCut = false;
  FLyrics3Ver = 0;
  FTagStart = -1;
}

void TMP3TagFile::FillGenres() {
  static const char* const kNames[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical",
    "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
    "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native US", "Cabaret", "New Wave", "Psychadelic",
    "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka",
    "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk",
    "Swing", "Fast-Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire",
    "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad",
    "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House",
    "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop",
    "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal",
    "Crossover", "Contemporary Christian", "Christian Rock",
  };
  static_assert(sizeof kNames / sizeof kNames[0] == 142);
  FGenres.clear();
  FGenres.reserve(142);
  for (std::size_t N = 0; N < 142; ++N)
    FGenres.push_back(TGenreItem{kNames[N], static_cast<uint8_t>(N)});
}

void TMP3TagFile::SetFileName(std::string_view Name) {
  CloseFile();
  ResetTag();
  FFileName = ShortStr(Name, kShortCap);
  FNameCut = Name.size() > kShortCap;
}

bool TMP3TagFile::OpenFile(bool ReadOnly) {
  CloseFile();
  if (FFileName.empty()) return false;
  if (FNameCut) {
    errno = ENAMETOOLONG;
    return false;
  }
  int64_t Size = 0;
  FHandle = ::FileOpen(FFileName, ReadOnly, &Size);
  if (FHandle < 0) return false;
  NewTail(Size);
  return true;
}

void TMP3TagFile::NewTail(int64_t FileSize) {
  FTail = std::make_unique<TTailImage>();
  FTail->Fd = FHandle;
  FTail->FileSize = FileSize;
}

bool TMP3TagFile::FreshTail() {
  int64_t Size = 0;
  if (!FileGetSize(FHandle, Size)) return false;
  NewTail(Size);
  return true;
}

void TMP3TagFile::CloseFile() {
  if (FHandle >= 0) {
    ::FileClose(FHandle);
    FHandle = -1;
  }
  FTail.reset();
}

bool TMP3TagFile::ReadID3Tag() {
  FID3TagValid = false;
  TOpenScope Open(*this);
  if (!Open.IsOpen()) return false;
  TTailImage& Image = *FTail;
  if (Image.FileSize < 128) return false;
  std::string_view Block = Image.ReadEnd(128, 128);
  if (Block.size() == 128 && Block.substr(0, 3) == "TAG") {
    std::memcpy(FID3Block.data(), Block.data(), 128);
    FID3TagValid = true;
  } else {
    FID3Block.fill(0);
  }
  return FID3TagValid;
}

void TMP3TagFile::BeginTag() {
  if (!FID3TagValid) {
    FID3Block.fill(0);
    FID3TagValid = true;
  }
}

std::string TMP3TagFile::FieldText(std::size_t Offset, std::size_t Width) const {
  std::string_view Raw(reinterpret_cast<const char*>(FID3Block.data()) + Offset, Width);
  return TrimStr(CutAtZero(Raw));
}

std::string TMP3TagFile::LongField(std::size_t Offset, const std::string& Ext) const {
  if (!FID3TagValid) return {};
  std::string Short = FieldText(Offset, 30);
  if (!Ext.empty()) {
    std::string_view Head = std::string_view(Ext).substr(0, 30);
    if (TrimStr(CutAtZero(Head)) == Short) return Ext;
  }
  return Short;
}

void TMP3TagFile::StoreShort(std::size_t Offset, std::size_t Width, std::string_view Value) {
  Value = Value.substr(0, kIDStringCap);
  BeginTag();
  if (Value.size() >= Width) {
    std::memcpy(FID3Block.data() + Offset, Value.data(), Width);
  } else {
    std::memcpy(FID3Block.data() + Offset, Value.data(), Value.size());
    FID3Block[Offset + Value.size()] = 0;
  }
}

void TMP3TagFile::StoreLong(std::size_t Offset, std::string& Ext, std::string_view Value) {
  Value = Value.substr(0, kDescStringCap);
  BeginTag();
  StoreShort(Offset, 30, Value);
  if (Value.size() > 30)
    Ext.assign(Value);
  else
    Ext.clear();
}

std::string TMP3TagFile::ID3Title() const { return LongField(kTitleOfs, FExtTitle); }
void TMP3TagFile::SetID3Title(std::string_view Value) { StoreLong(kTitleOfs, FExtTitle, Value); }
std::string TMP3TagFile::ID3Artist() const { return LongField(kArtistOfs, FExtArtist); }
void TMP3TagFile::SetID3Artist(std::string_view Value) { StoreLong(kArtistOfs, FExtArtist, Value); }
std::string TMP3TagFile::ID3Album() const { return LongField(kAlbumOfs, FExtAlbum); }
void TMP3TagFile::SetID3Album(std::string_view Value) { StoreLong(kAlbumOfs, FExtAlbum, Value); }
std::string TMP3TagFile::ID3Comments() const { return FieldText(kCommentOfs, 30); }
void TMP3TagFile::SetID3Comments(std::string_view Value) { StoreShort(kCommentOfs, 30, Value); }
std::string TMP3TagFile::ID3Year() const { return FieldText(kYearOfs, 4); }
void TMP3TagFile::SetID3Year(std::string_view Value) { StoreShort(kYearOfs, 4, Value); }

uint8_t TMP3TagFile::ID3Genre() const { return FID3TagValid ? FID3Block[kGenreOfs] : 255; }

void TMP3TagFile::SetID3Genre(uint8_t Value) {
  BeginTag();
  FID3Block[kGenreOfs] = Value;
}

std::string TMP3TagFile::ID3GenreText() const {
  uint8_t G = ID3Genre();
  if (G == 255) return {};
  for (const auto& Item : FGenres)
    if (Item.Number == G) return ShortStr(Item.Name, kIDStringCap);
  return {};
}

void TMP3TagFile::SetLyricsAuthor(std::string_view Value) {
  FLyricsAuthor = ShortStr(Value, kDescStringCap);
}

void TMP3TagFile::SetLRCSearchPath(std::string_view Value) {
  FLRCSearchPath = ShortStr(Value, kShortCap);
  FSearchPathCut = Value.size() > kShortCap && Value[kShortCap] != ';';
}

// ---- Lyrics3 reading.

bool TMP3TagFile::ReadLyrics3(TStrings* Lyrics, TStrings* Info, TStrings* Images) {
  FLyrics3Ver = 0;
  FTagStart = -1;
  TReadLists Lists;
  if (!FRereading) {
    Lists.Lyrics = Lyrics;
    Lists.Info = Info;
    Lists.Images = Images;
    FExtArtist.clear();
    FExtAlbum.clear();
    FExtTitle.clear();
    FLyricsAuthor.clear();
  }
  TOpenScope Open(*this);
  if (!Open.IsOpen()) return false;
  bool Result = false;
  TTailImage& Image = *FTail;
  const int64_t FileSize = Image.FileSize;
  if (FileSize >= 137) {
    std::string_view Marker = Image.ReadEnd(137, 9);  // held already after ReadID3Tag
    if (Marker == kEnd1)
      Result = ReadVersion1(Image, Lists);
    else if (Marker == kEnd200)
      Result = ReadVersion2(Image, Lists);
  }
  if (FTagStart == -1) {
    if (FileSize < 128)
      FTagStart = FileSize;
    else
      FTagStart = Image.Read(FileSize - 128, 3) == "TAG" ? FileSize - 128 : FileSize;
  }
  return Result;
}

bool TMP3TagFile::ReadVersion2(TTailImage& Image, TReadLists& Lists) {
  FLyrics3Ver = 2;
  const int64_t FileSize = Image.FileSize;
  if (FileSize < 143) return false;
  const int64_t SizePos = FileSize - 143;
  FTagStart = SizePos;
  std::string_view SizeText = Image.Read(SizePos, 6);
  if (SizeText.size() < 6) return false;
  const int32_t TagSize = ValueOf(SizeText);
  if (TagSize < 9) return false;
  if (TagSize > SizePos) return false;  // the seek would land before the file's start
  const int64_t Start = SizePos - TagSize;
  FTagStart = Start;

  std::string_view Begin = Image.Read(Start, 11);
  if (Begin.size() < 11 || UpperStr(Begin) != kBegin) {
    FTagStart = SizePos;
    return false;
  }

  const int64_t Remaining = static_cast<int64_t>(TagSize) - 11;
  int64_t Consumed = 0;
  int64_t Pos = Start + 11;
  while (Consumed < Remaining) {
    std::string_view H = Image.Read(Pos, 8);
    if (H.size() < 8) return false;
    std::string Header(H);
    Pos += 8;
    Consumed += 8;
    int Index = FieldIndex(UpperStr(Header.substr(0, 3)));
    int32_t FieldSize = ValueOf(Header.substr(3, 5));
    if (FieldSize <= 0) continue;
    std::string_view D = Image.Read(Pos, FieldSize);
    if (D.size() < static_cast<std::size_t>(FieldSize)) return false;
    Pos += FieldSize;
    Consumed += FieldSize;

    if (FRereading) {
      if (Index == fiNone) FKeptFields.push_back(TKeptField{std::move(Header), std::string(D)});
      continue;
    }
    std::string_view Head250 = D.substr(0, kDescStringCap);
    switch (Index) {
      case fiLYR:
        if (Lists.Lyrics) Lists.Fill(0, Lists.Lyrics, D);
        break;
      case fiINF:
        if (Lists.Info) Lists.Fill(1, Lists.Info, D);
        break;
      case fiAUT:
        FLyricsAuthor.assign(Head250);
        break;
      case fiEAL:
        FExtAlbum.assign(Head250);
        FExtAlbum = ID3Album();
        if (FExtAlbum.size() <= 30) FExtAlbum.clear();
        break;
      case fiEAR:
        FExtArtist.assign(Head250);
        FExtArtist = ID3Artist();
        if (FExtArtist.size() <= 30) FExtArtist.clear();
        break;
      case fiETT:
        FExtTitle.assign(Head250);
        FExtTitle = ID3Title();
        if (FExtTitle.size() <= 30) FExtTitle.clear();
        break;
      case fiIMG:
        if (Lists.Images) {
          Lists.Fill(2, Lists.Images, D);
          for (auto& Line : *Lists.Images) Line = ImageLineToItem(Line);
        }
        break;
      default:  // IND and unknown ids are not used
        break;
    }
  }
  return true;
}

bool TMP3TagFile::ReadVersion1(TTailImage& Image, TReadLists& Lists) {
  const int64_t FileSize = Image.FileSize;
  const int64_t Avail = FileSize - 128;
  const int64_t Window = Avail < 5111 ? Avail : 5100;
  if (Window <= 0) return false;
  const int64_t Offset = Avail - Window;
  FTagStart = Offset;
  std::string_view Block = Image.Read(Offset, Window);
  std::size_t J = Block.size() == static_cast<std::size_t>(Window) ? Block.find(kBegin)
                                                                     : std::string_view::npos;
  if (J == std::string_view::npos) {
    FTagStart = FileSize - 137;
    return false;
  }
  FLyrics3Ver = 1;
  if (Lists.Lyrics) {
    std::size_t TextEnd = static_cast<std::size_t>(Window) - 9;
    std::size_t TextStart = std::min(J + 11, TextEnd);
    Lists.Fill(0, Lists.Lyrics, Block.substr(TextStart, TextEnd - TextStart));
  }
  FTagStart += static_cast<int64_t>(J);
  return true;
}

// ---- LRC import and export.

std::string TMP3TagFile::DerivedLRCName() const {
  return FFileName.empty() || FNameCut ? std::string() : DerivedName(FFileName, "lrc");
}

bool TMP3TagFile::ImportLRC(std::string_view FileName, TStrings* Lyrics, TStrings* Info,
                            const TLinesDecoder& Decode) {
  if (Lyrics) Lyrics->clear();
  if (Info) Info->clear();
  // A name the caller gives is used as it is; derived names match ignoring case.
  // A name is never cut: the cut name would be another file.
  if (FileName.size() > kShortCap) return false;
  std::string Name(FileName);
  if (Name.empty()) Name = DerivedLRCName();
  if (Name.empty()) return false;  // nothing to look for, also not in the search path
  std::string Alt = DerivedName(Name, "txt");

  bool PlainText = false;
  std::string Found;
  if (ExistFile(Name)) {
    Found = Name;
  } else if (ExistFile(Alt)) {
    Found = Alt;
    PlainText = true;
  } else {
    std::string Rest = FLRCSearchPath;
    while (!Rest.empty()) {
      std::string Folder;
      std::size_t Semi = Rest.find(';');
      if (Semi == std::string::npos) {
        if (FSearchPathCut) break;  // a cut folder name would be another folder
        Folder = Rest;
        Rest.clear();
      } else {
        Folder = Rest.substr(0, Semi);
        Rest = ShortStr(std::string_view(Rest).substr(Semi + 1), kShortCap);
      }
      std::size_t Slash = Name.rfind('/');
      std::string Part = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
      std::string Joined = AddBackSlash(Folder) + Part;
      if (Joined.size() > kShortCap) continue;
      std::string Candidate = DerivedName(Joined);
      Name = Candidate;
      if (ExistFile(Candidate)) {
        Found = Candidate;
        break;
      }
      std::string Txt = DerivedName(Candidate, "txt");
      if (ExistFile(Txt)) {
        Found = Txt;
        PlainText = true;
        break;
      }
    }
    if (Found.empty()) return false;
  }

  int Fd = ::FileOpen(Found, true);
  if (Fd < 0) throw EInOutError(ErrorText("Cannot open", Found, errno), errno);
  std::vector<std::string> Lines;
  try {
    TLineReader Reader(Fd, Found);
    std::string Line;
    while (Reader.Next(Line)) Lines.push_back(Line);
  } catch (...) {
    ::FileClose(Fd);
    throw;
  }
  ::FileClose(Fd);
  if (Decode) Decode(Lines);

  if (PlainText) {
    if (Lyrics)
      for (auto& L : Lines) Lyrics->push_back(std::move(L));
    return true;
  }
  for (auto& L : Lines) {
    if (L.empty()) continue;
    if (L[0] != '[') {
      if (Info) Info->push_back(std::move(L));
      continue;
    }
    CutLeadingFractions(L);
    if (IsStampAt(L, 1)) {
      if (Lyrics) Lyrics->push_back(std::move(L));
      continue;
    }
    std::string Tag = UpperStr(std::string_view(L).substr(0, 4));
    std::size_t P = L.find(']');
    if (P == std::string::npos) continue;
    std::string Value = P > 4 ? L.substr(4, P - 4) : std::string();
    if (Tag == "[AR:" && ID3Artist().empty())
      SetID3Artist(Value);
    else if (Tag == "[TI:" && ID3Title().empty())
      SetID3Title(Value);
  }
  return true;
}

bool TMP3TagFile::ExportLRC(std::string_view FileName, const TStrings& Lyrics,
                            const TStrings& Info) {
  if (FileName.size() > kShortCap)
    throw EInOutError(ErrorText("Cannot create", std::string(FileName), ENAMETOOLONG),
                      ENAMETOOLONG);
  std::string Name(FileName);
  if (Name.empty()) Name = DerivedLRCName();
  if (Name.empty()) return false;

  std::string Out;
  auto Put = [&Out](std::string_view Line) {
    Out += Line;
    Out += "\r\n";
  };
  std::string Artist = ID3Artist(), Title = ID3Title();
  if (!Artist.empty()) Put("[ar:" + Artist + "]");
  if (!Title.empty()) Put("[ti:" + Title + "]");
  for (const auto& Line : Info) {
    std::size_t I = Line.find_first_not_of('[');
    Put(I == std::string::npos ? std::string_view() : std::string_view(Line).substr(I));
  }
  for (std::string Line : Lyrics) {
    // 1-based positions, as the stamp test counts.
    std::size_t I = 1;
    while (I < Line.size() && IsStampAt(Line, I)) I += 7;
    std::size_t J = I + 1;
    while (J < Line.size()) {
      if (IsStampAt(Line, J)) {
        std::string Stamp = Line.substr(J - 1, 7);
        Line.erase(J - 1, 7);
        Line.insert(I - 1, Stamp);
        J += 7;
      } else {
        ++J;
      }
    }
    Line = TrimStr(std::string_view(Line).substr(0, kShortCap));
    if (Line.empty()) continue;
    if (!IsStampAt(Line, 1)) Line = "[00:00]" + Line;
    Put(Line);
  }

  // Creating the file empties it first: never let that be the track.
  if (::FileSameAs(Name, FFileName))
    throw EInOutError("Cannot create \"" + Name + "\": it is the track itself", EEXIST);
  int Fd = ::FileCreate(Name);
  if (Fd < 0) throw EInOutError(ErrorText("Cannot create", Name, errno), errno);
  bool Ok = Out.empty() || FileWriteAt(Fd, Out.data(), Out.size(), 0);
  int Err = errno;
  ::FileClose(Fd);
  if (!Ok) throw EInOutError(ErrorText("Cannot write", Name, Err), Err);
  return true;
}

// ---- Tag writing.

namespace {

// Appends one Lyrics3 field; false when its data does not fit 5 digits.
bool PutField(std::string& Out, int Index, std::string_view Data) {
  if (Data.size() > kMaxFieldData) return false;
  Out += kFieldIds[Index - 1];
  Out += ZeroPad(static_cast<int32_t>(Data.size()), 5);
  Out += Data;
  return true;
}

}  // namespace

bool TMP3TagWriteFile::BuildVersion2(const TStrings& Lyrics, const TStrings& Info,
                                     const TStrings& Images, std::string& Out) {
  FExtArtist = ID3Artist();
  FExtTitle = ID3Title();
  FExtAlbum = ID3Album();

  const std::string LyricsText = FieldListText(Lyrics);
  const std::string InfoText = FieldListText(Info);
  char Flags[2] = {LyricsText.empty() ? '0' : '1', '0'};
  for (const auto& Line : Lyrics) {
    std::string_view L = std::string_view(Line).substr(0, kShortCap);
    for (std::size_t P = L.find('['); P != std::string_view::npos; P = L.find('[', P + 1))
      if (IsStampAt(L, P + 1)) {
        Flags[1] = '1';
        break;
      }
    if (Flags[1] == '1') break;
  }

  Out.clear();
  if (FExtTitle.size() <= 30 && FExtArtist.size() <= 30 && FExtAlbum.size() <= 30 &&
      FLyricsAuthor.empty() && LyricsText.empty() && InfoText.empty() && Images.empty() &&
      FKeptFields.empty())
    return true;  // nothing to store: no Lyrics3 tag

  Out += kBegin;
  bool Ok = PutField(Out, fiIND, std::string_view(Flags, 2));
  if (!FLyricsAuthor.empty()) Ok = Ok && PutField(Out, fiAUT, FLyricsAuthor);
  if (!FExtAlbum.empty()) Ok = Ok && PutField(Out, fiEAL, FExtAlbum);
  if (!FExtArtist.empty()) Ok = Ok && PutField(Out, fiEAR, FExtArtist);
  if (!FExtTitle.empty()) Ok = Ok && PutField(Out, fiETT, FExtTitle);
  if (!LyricsText.empty()) Ok = Ok && PutField(Out, fiLYR, LyricsText);
  if (!InfoText.empty()) Ok = Ok && PutField(Out, fiINF, InfoText);

  const TCharSet Tab = MakeCharSet("\t");
  TStrings Lines;
  for (const auto& Raw : Images) {
    std::string Item = ShortStr(Raw, kShortCap);
    std::string File = TrimStr(ExtractWord(1, Item, Tab));
    if (File.empty()) continue;
    std::string Desc = TrimStr(ExtractWord(2, Item, Tab));
    std::string Stamp = TrimStr(ExtractWord(3, Item, Tab));
    if (!Stamp.empty()) Desc += "||" + Stamp;
    if (!Desc.empty()) File += "||" + Desc;
    Lines.push_back(std::move(File));
  }
  const std::string ImageText = FieldListText(Lines);
  if (!ImageText.empty()) Ok = Ok && PutField(Out, fiIMG, ImageText);

  for (const auto& K : FKeptFields) {
    Out += K.Header;
    Out += K.Data;
  }
  if (!Ok || Out.size() > kMaxTagSize) return false;
  Out += ZeroPad(static_cast<int32_t>(Out.size()), 6);
  Out += kEnd200;
  return true;
}

bool TMP3TagWriteFile::BuildVersion1(const TStrings& Lyrics, int64_t Start, std::string& Out) {
  Out.clear();
  const std::string Text = FieldListText(Lyrics);
  if (Text.empty()) return true;
  Out.reserve(Text.size() + 20);
  Out += kBegin;
  Out += Text;
  Out += kEnd1;
  // The reader looks for the start marker only in the last 5100 bytes before
  // the ID3v1 tag (in all of them when fewer than 5111): a longer tag could
  // never be read back, and the next save would leave it in front as audio.
  const int64_t Size = static_cast<int64_t>(Out.size());
  const int64_t Avail = Start + Size;
  const int64_t Window = Avail < 5111 ? Avail : 5100;
  return Size <= Window;
}

// Writes NewArea at Start in one call and cuts the file after it. When that
// fails, the old area goes back and the result is false.
bool TMP3TagWriteFile::ReplaceTagArea(int64_t Start, const std::string& NewArea,
                                      const std::string& OldArea) {
  int64_t NewEnd = 0, OldEnd = 0;
  if (__builtin_add_overflow(Start, static_cast<int64_t>(NewArea.size()), &NewEnd) ||
      __builtin_add_overflow(Start, static_cast<int64_t>(OldArea.size()), &OldEnd))
    return false;
  bool Ok = FileWriteAt(FHandle, NewArea.data(), NewArea.size(), Start) &&
            FileTruncate(FHandle, NewEnd);
  int64_t Size = NewEnd;
  if (!Ok) {
    bool Put = OldArea.empty() || FileWriteAt(FHandle, OldArea.data(), OldArea.size(), Start);
    bool Restored = FileTruncate(FHandle, OldEnd) && Put;
    Size = OldEnd;
    if (!Restored && !FileGetSize(FHandle, Size)) Size = 0;
  }
  NewTail(Size);  // the held bytes are stale now
  return Ok;
}

bool TMP3TagWriteFile::WriteLyrics3(const TStrings& Lyrics, const TStrings& Info,
                                    const TStrings& Images, uint8_t Version) {
  TOpenScope Open(*this);
  if (!Open.IsOpen()) return false;
  // A file the caller held open may have changed since it was read.
  if (!Open.Opened() && !FreshTail()) return false;
  FKeptFields.clear();

  FRereading = true;
  ReadLyrics3(nullptr, nullptr, nullptr);
  FRereading = false;

  bool Result = false;
  std::string OldArea, NewArea;
  TTailImage& Image = *FTail;
  // The old area is kept to be put back if the save fails. A read error in
  // the re-read leaves the tag area unknown: nothing is written.
  if (FTagStart >= 0 && !Image.Failed && Image.Ensure(FTagStart, Image.FileSize)) {
    if (FTagStart < Image.FileSize) OldArea = Image.Bytes(FTagStart, Image.FileSize);
    if (Version == 0) Version = FLyrics3Ver;
    bool Built = Version == 1 ? BuildVersion1(Lyrics, FTagStart, NewArea)
                              : BuildVersion2(Lyrics, Info, Images, NewArea);
    if (Built) {  // else refused: nothing is written
      std::memcpy(FID3Block.data(), "TAG", 3);
      NewArea.append(reinterpret_cast<const char*>(FID3Block.data()), FID3Block.size());
      Result = ReplaceTagArea(FTagStart, NewArea, OldArea);
    }
  }
  FKeptFields.clear();
  return Result;
}

bool TMP3TagWriteFile::WriteID3V1Tag() {
  TOpenScope Open(*this);
  if (!Open.IsOpen()) return false;
  if (!Open.Opened() && !FreshTail()) return false;
  const int64_t Size = FTail->FileSize;
  int64_t Start = Size;
  std::string OldArea;
  if (Size >= 128) {
    std::string_view Old = FTail->Read(Size - 128, 128);
    if (Old.size() < 128) return false;  // read error: where the tag goes is unknown
    if (Old.substr(0, 3) == "TAG") {
      Start = Size - 128;
      OldArea.assign(Old);
    }
  }
  std::memcpy(FID3Block.data(), "TAG", 3);
  std::string NewArea(reinterpret_cast<const char*>(FID3Block.data()), FID3Block.size());
  return ReplaceTagArea(Start, NewArea, OldArea);
}
