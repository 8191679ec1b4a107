// Reading the Lyrics3 tag: version 2.00 field by field, version 1 as lyrics.
#include "tags/tags.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/strutil.h"
#include "tags/tagsimpl.h"

using namespace tagsimpl;

namespace {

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

// Three letters (any case), then five decimal digits.
bool IsFieldHeader(std::string_view H) {
  for (std::size_t I = 0; I < 3; ++I)
    if (!((H[I] >= 'A' && H[I] <= 'Z') || (H[I] >= 'a' && H[I] <= 'z'))) return false;
  for (std::size_t I = 3; I < 8; ++I)
    if (!IsDigit(H[I])) return false;
  return true;
}

}  // namespace

// ---- Free functions.

bool IsStampAt(std::string_view S, std::size_t P) {
  if (P == 0 || P > S.size() || S.size() - (P - 1) < 7) return false;
  const char* C = S.data() + (P - 1);
  return C[0] == '[' && IsDigit(C[1]) && IsDigit(C[2]) && C[3] == ':' && IsDigit(C[4]) && IsDigit(C[5]) && C[6] == ']';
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

  // The tag is whole only when every field header is three letters and five
  // digits and the fields end exactly at the size field. Otherwise what was
  // read stays, but the tag area starts at the size field: bytes not proven to
  // be a tag are kept in front by a save, never cut.
  auto NotWhole = [&] {
    FTagStart = SizePos;
    FKeptFields.clear();  // they stay in front with the rest
    return false;
  };
  const int64_t Remaining = static_cast<int64_t>(TagSize) - 11;
  int64_t Consumed = 0;
  int64_t Pos = Start + 11;
  while (Consumed < Remaining) {
    if (Remaining - Consumed < 8) return NotWhole();
    std::string_view H = Image.Read(Pos, 8);
    if (H.size() < 8 || !IsFieldHeader(H)) return NotWhole();
    std::string Header(H);
    Pos += 8;
    Consumed += 8;
    int Index = FieldIndex(UpperStr(Header.substr(0, 3)));
    int32_t FieldSize = ValueOf(Header.substr(3, 5));
    if (FieldSize <= 0) continue;
    if (FieldSize > Remaining - Consumed) return NotWhole();
    std::string_view D = Image.Read(Pos, FieldSize);
    if (D.size() < static_cast<std::size_t>(FieldSize)) return NotWhole();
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
  const int64_t Window = Version1Window(Avail);
  if (Window <= 0) return false;
  const int64_t Offset = Avail - Window;
  FTagStart = Offset;
  std::string_view Block = Image.Read(Offset, Window);
  std::size_t J = Block.size() == static_cast<std::size_t>(Window) ? Block.find(kBegin) : std::string_view::npos;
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
