// Tag writing: building the new tag area and replacing the old one.
#include "tags/tags.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/strutil.h"
#include "tags/tagsimpl.h"

using namespace tagsimpl;

namespace {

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

// Appends one Lyrics3 field, whose data fits its five digits.
void PutField(std::string& Out, int Index, std::string_view Data) {
  Out += kFieldIds[Index - 1];
  Out += ZeroPad(static_cast<int32_t>(Data.size()), 5);
  Out += Data;
}

}  // namespace

bool TMP3TagWriteFile::BuildVersion2(const TStrings& Lyrics, const TStrings& Info, const TStrings& Images,
                                     std::string& Out) {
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
  if (FExtTitle.size() <= 30 && FExtArtist.size() <= 30 && FExtAlbum.size() <= 30 && FLyricsAuthor.empty() &&
      LyricsText.empty() && InfoText.empty() && Images.empty() && FKeptFields.empty())
    return true;  // nothing to store: no Lyrics3 tag

  // Author and the long fields hold at most 250 bytes: the lists may not fit.
  if (!Fits(TTagPart::Lyrics, LyricsText.size(), kLyrics3MaxField) ||
      !Fits(TTagPart::Info, InfoText.size(), kLyrics3MaxField))
    return false;
  Out += kBegin;
  PutField(Out, fiIND, std::string_view(Flags, 2));
  if (!FLyricsAuthor.empty()) PutField(Out, fiAUT, FLyricsAuthor);
  if (!FExtAlbum.empty()) PutField(Out, fiEAL, FExtAlbum);
  if (!FExtArtist.empty()) PutField(Out, fiEAR, FExtArtist);
  if (!FExtTitle.empty()) PutField(Out, fiETT, FExtTitle);
  if (!LyricsText.empty()) PutField(Out, fiLYR, LyricsText);
  if (!InfoText.empty()) PutField(Out, fiINF, InfoText);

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
  if (!Fits(TTagPart::Images, ImageText.size(), kLyrics3MaxField)) return false;
  if (!ImageText.empty()) PutField(Out, fiIMG, ImageText);

  for (const auto& K : FKeptFields) {
    Out += K.Header;
    Out += K.Data;
  }
  if (!Fits(TTagPart::WholeTag, Out.size(), kLyrics3MaxTag)) return false;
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
  // The reader looks for the start marker only in its window in front of the
  // ID3v1 tag: a longer tag could never be read back, and the next save would
  // leave it in front as audio. (A window of all the bytes holds the tag.)
  const int64_t Window = Version1Window(Start + static_cast<int64_t>(Out.size()));
  return Fits(TTagPart::Lyrics, Text.size(), static_cast<std::size_t>(Window) - kBegin.size() - kEnd1.size());
}

bool TMP3TagWriteFile::Fits(TTagPart Part, std::size_t Size, std::size_t Limit) {
  if (Size <= Limit) return true;
  FTooLarge = TTooLarge{Part, Size, Limit};
  return false;
}

bool TMP3TagWriteFile::WriteLyrics3(const TStrings& Lyrics, const TStrings& Info, const TStrings& Images,
                                    uint8_t Version) {
  FTooLarge = TTooLarge{};
  if (!BeginSave()) return false;
  FKeptFields.clear();

  FRereading = true;
  ReadLyrics3(nullptr, nullptr, nullptr);
  FRereading = false;

  bool Result = false;
  std::string NewArea;
  TTailImage& Image = *FTail;
  // A read error in the re-read leaves the tag area unknown: nothing is written.
  if (FTagStart < 0 || Image.Failed || !Image.Ensure(FTagStart, Image.FileSize)) {
    Fail(TSaveError::Read, errno ? errno : EIO);
  } else {
    if (Version == 0) Version = FLyrics3Ver;
    const bool Built =
        Version == 1 ? BuildVersion1(Lyrics, FTagStart, NewArea) : BuildVersion2(Lyrics, Info, Images, NewArea);
    if (Built) {
      std::memcpy(FID3Block.data(), "TAG", 3);
      NewArea.append(reinterpret_cast<const char*>(FID3Block.data()), FID3Block.size());
      Result = ReplaceTagArea(FTagStart, NewArea);
    } else {
      Fail(TSaveError::TooLarge, 0);  // refused: nothing is written
    }
  }
  FKeptFields.clear();
  const int Err = errno;
  EndSave();
  errno = Err;
  return Result;
}

bool TMP3TagWriteFile::WriteID3V1Tag() {
  FTooLarge = TTooLarge{};
  if (!BeginSave()) return false;
  const int64_t Size = FTail->FileSize;
  int64_t Start = Size;
  bool Known = true;
  if (Size >= 128) {
    std::string_view Old = FTail->Read(Size - 128, 128);
    if (Old.size() < 128)
      Known = false;  // read error: where the tag goes is unknown
    else if (Old.substr(0, 3) == "TAG")
      Start = Size - 128;
  }
  bool Result = false;
  if (!Known) {
    Fail(TSaveError::Read, errno ? errno : EIO);
  } else {
    std::memcpy(FID3Block.data(), "TAG", 3);
    const std::string NewArea(reinterpret_cast<const char*>(FID3Block.data()), FID3Block.size());
    Result = ReplaceTagArea(Start, NewArea);
  }
  const int Err = errno;
  EndSave();
  errno = Err;
  return Result;
}
