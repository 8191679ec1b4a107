// The track tag record: file, ID3v1 tag and its properties, genres.
#include "tags/tags.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/strutil.h"
#include "tags/tagsimpl.h"

using namespace tagsimpl;

// ---- TMP3TagFile: record, properties, ID3v1.

TMP3TagFile::TMP3TagFile() {
  // ResetTag leaves FGenres alone, so the genre list built here survives every later reset.
  FRereading = false;
  FLRCSearchPath.clear();
  ResetTag();
  FillGenres();
}

// CloseFile must come first: ResetTag sets FHandle to -1 without closing it, which would leak the
// descriptor.
TMP3TagFile::~TMP3TagFile() {
  CloseFile();
  ResetTag();
}

// Nothing is closed here; SetFileName and the destructor call CloseFile before it.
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
      "Blues",
      "Classic Rock",
      "Country",
      "Dance",
      "Disco",
      "Funk",
      "Grunge",
      "Hip-Hop",
      "Jazz",
      "Metal",
      "New Age",
      "Oldies",
      "Other",
      "Pop",
      "R&B",
      "Rap",
      "Reggae",
      "Rock",
      "Techno",
      "Industrial",
      "Alternative",
      "Ska",
      "Death Metal",
      "Pranks",
      "Soundtrack",
      "Euro-Techno",
      "Ambient",
      "Trip-Hop",
      "Vocal",
      "Jazz+Funk",
      "Fusion",
      "Trance",
      "Classical",
      "Instrumental",
      "Acid",
      "House",
      "Game",
      "Sound Clip",
      "Gospel",
      "Noise",
      "Alternative Rock",
      "Bass",
      "Soul",
      "Punk",
      "Space",
      "Meditative",
      "Instrumental Pop",
      "Instrumental Rock",
      "Ethnic",
      "Gothic",
      "Darkwave",
      "Techno-Industrial",
      "Electronic",
      "Pop-Folk",
      "Eurodance",
      "Dream",
      "Southern Rock",
      "Comedy",
      "Cult",
      "Gangsta",
      "Top 40",
      "Christian Rap",
      "Pop/Funk",
      "Jungle",
      "Native US",
      "Cabaret",
      "New Wave",
      "Psychadelic",
      "Rave",
      "Showtunes",
      "Trailer",
      "Lo-Fi",
      "Tribal",
      "Acid Punk",
      "Acid Jazz",
      "Polka",
      "Retro",
      "Musical",
      "Rock & Roll",
      "Hard Rock",
      "Folk",
      "Folk-Rock",
      "National Folk",
      "Swing",
      "Fast-Fusion",
      "Bebob",
      "Latin",
      "Revival",
      "Celtic",
      "Bluegrass",
      "Avantgarde",
      "Gothic Rock",
      "Progressive Rock",
      "Psychedelic Rock",
      "Symphonic Rock",
      "Slow Rock",
      "Big Band",
      "Chorus",
      "Easy Listening",
      "Acoustic",
      "Humour",
      "Speech",
      "Chanson",
      "Opera",
      "Chamber Music",
      "Sonata",
      "Symphony",
      "Booty Bass",
      "Primus",
      "Porn Groove",
      "Satire",
      "Slow Jam",
      "Club",
      "Tango",
      "Samba",
      "Folklore",
      "Ballad",
      "Power Ballad",
      "Rhythmic Soul",
      "Freestyle",
      "Duet",
      "Punk Rock",
      "Drum Solo",
      "Acapella",
      "Euro-House",
      "Dance Hall",
      "Goa",
      "Drum & Bass",
      "Club-House",
      "Hardcore",
      "Terror",
      "Indie",
      "BritPop",
      "Negerpunk",
      "Polsk Punk",
      "Beat",
      "Christian Gangsta Rap",
      "Heavy Metal",
      "Black Metal",
      "Crossover",
      "Contemporary Christian",
      "Christian Rock",
  };
  // The count is checked when the code is built, so adding a name without changing the 142 below
  // fails to compile; each genre's number is its index.
  static_assert(sizeof kNames / sizeof kNames[0] == 142);
  FGenres.clear();
  FGenres.reserve(142);
  for (std::size_t N = 0; N < 142; ++N) FGenres.push_back(TGenreItem{kNames[N], static_cast<uint8_t>(N)});
}

void TMP3TagFile::SetFileName(std::string_view Name) {
  CloseFile();
  ResetTag();
  FFileName = ShortStr(Name, kShortCap);
  // A name longer than kShortCap is flagged, and OpenFile then refuses it rather than open the
  // shorter path.
  FNameCut = Name.size() > kShortCap;
}

bool TMP3TagFile::OpenFile(bool ReadOnly) {
  CloseFile();
  if (FFileName.empty()) return false;
  if (FNameCut) {
    errno = ENAMETOOLONG;
    return false;
  }
  // Journals are recovered on every open, read-only ones too, before the handle exists.
  FSavePending = RecoverJournals(FFileName);
  int64_t Size = 0;
  FHandle = ::FileOpen(FFileName, ReadOnly, &Size);
  if (FHandle < 0) return false;
  FReadOnly = ReadOnly;
  NewTail(Size);
  return true;
}

// Each call throws away the previous tail image and starts a new one that knows only the handle
// and the size.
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
    ::FileClose(FHandle);  // also lets go of the lock
    FHandle = -1;
  }
  FLocked = false;
  FReadOnly = false;
  FTail.reset();
}

bool TMP3TagFile::ReadID3Tag() {
  // The flag is cleared first, so any early return leaves no tag marked valid.
  FID3TagValid = false;
  TOpenScope Open(*this);
  if (!Open.IsOpen()) return false;
  TTailImage& Image = *FTail;
  if (Image.FileSize < 128) return false;
  std::string_view Block = Image.ReadEnd(128, 128);
  // The block counts as a tag only when all 128 bytes came back and they begin with "TAG";
  // otherwise it is zeroed.
  if (Block.size() == 128 && Block.substr(0, 3) == "TAG") {
    std::memcpy(FID3Block.data(), Block.data(), 128);
    FID3TagValid = true;
  } else {
    FID3Block.fill(0);
  }
  return FID3TagValid;
}

// The first setter call on a file without a tag starts from an all-zero block; an existing tag's
// bytes are kept.
void TMP3TagFile::BeginTag() {
  if (!FID3TagValid) {
    FID3Block.fill(0);
    FID3TagValid = true;
  }
}

std::string TMP3TagFile::FieldText(std::size_t Offset, std::size_t Width) const {
  std::string_view Raw(reinterpret_cast<const char*>(FID3Block.data()) + Offset, Width);
  // A 30-byte field holding "Song" followed by 26 zeros gives "Song".
  return TrimStr(CutAtZero(Raw));
}

// The extended text is used only while its first 30 bytes, cut and trimmed the same way, equal the
// short field. If another program set the title to "New", an older extended title no longer
// matches, and "New" is returned.
std::string TMP3TagFile::LongField(std::size_t Offset, const std::string& Ext) const {
  if (!FID3TagValid) return {};
  std::string Short = FieldText(Offset, 30);
  if (!Ext.empty()) {
    std::string_view Head = std::string_view(Ext).substr(0, 30);
    if (TrimStr(CutAtZero(Head)) == Short) return Ext;
  }
  return Short;
}

// A value shorter than the field is followed by zero bytes to the field's end,
// so no bytes of an older value show behind it in other readers.
void TMP3TagFile::StoreShort(std::size_t Offset, std::size_t Width, std::string_view Value) {
  // The value is capped at kIDStringCap, then cut again to Width, so a 10-character year keeps its
  // first 4.
  Value = Value.substr(0, kIDStringCap);
  BeginTag();
  const std::size_t N = std::min(Value.size(), Width);
  std::memcpy(FID3Block.data() + Offset, Value.data(), N);
  std::memset(FID3Block.data() + Offset + N, 0, Width - N);
}

void TMP3TagFile::StoreLong(std::size_t Offset, std::string& Ext, std::string_view Value) {
  Value = Value.substr(0, kDescStringCap);
  BeginTag();
  StoreShort(Offset, 30, Value);
  // Ext gets the whole value only when it overflows the 30-byte field; a shorter value clears Ext,
  // so LongField falls back to the short field.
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
// An ID3v1.1 tag keeps a track number in the comment's last byte (byte 126,
// with byte 125 zero): it stays when the new comment leaves room for it.
void TMP3TagFile::SetID3Comments(std::string_view Value) {
  // Track and Number are read before StoreShort zeroes the field's tail. A comment of 28 bytes or
  // fewer leaves byte 125 zero, so byte 126 can hold the number again; a 29-byte comment takes its
  // place.
  const bool Track = FID3TagValid && FID3Block[125] == 0 && FID3Block[126] != 0;
  const uint8_t Number = FID3Block[126];
  StoreShort(kCommentOfs, 30, Value);
  if (Track && Value.size() <= 28) FID3Block[126] = Number;
}
std::string TMP3TagFile::ID3Year() const { return FieldText(kYearOfs, 4); }
void TMP3TagFile::SetID3Year(std::string_view Value) { StoreShort(kYearOfs, 4, Value); }

uint8_t TMP3TagFile::ID3Genre() const { return FID3TagValid ? FID3Block[kGenreOfs] : 255; }

void TMP3TagFile::SetID3Genre(uint8_t Value) {
  BeginTag();
  FID3Block[kGenreOfs] = Value;
}

std::string TMP3TagFile::ID3GenreText() const {
  uint8_t G = ID3Genre();
  // 255 means there is no tag; a number with no entry in FGenres, such as 200, also gives an empty
  // string.
  if (G == 255) return {};
  for (const auto& Item : FGenres)
    if (Item.Number == G) return ShortStr(Item.Name, kIDStringCap);
  return {};
}

void TMP3TagFile::SetLyricsAuthor(std::string_view Value) { FLyricsAuthor = ShortStr(Value, kDescStringCap); }

void TMP3TagFile::SetLRCSearchPath(std::string_view Value) {
  FLRCSearchPath = ShortStr(Value, kShortCap);
  // A path counts as cut only when the character just past the cap is not ';'. Were the cap 5,
  // "a/b/c;d" would keep "a/b/c" unflagged, since the cut drops whole entries.
  FSearchPathCut = Value.size() > kShortCap && Value[kShortCap] != ';';
}
