#include "tagmodel.h"

#include <algorithm>
#include <cstring>

#include "support/strutil.h"

namespace tagmodel {

namespace {

// Bytes up to the first zero, without codes 0..32 at either end.
std::string FieldText(std::string_view Bytes) {
  return TrimStr(Bytes.substr(0, std::min(Bytes.find('\0'), Bytes.size())));
}

// Lines end at a carriage return (an optional line feed after it belongs to
// the end); a line cut there has at most 500 bytes, no trailing codes 0..32
// and control codes as spaces. The last line is left as it is. A zero byte
// ends the text.
TStrings SplitLines(std::string_view Text) {
  Text = Text.substr(0, std::min(Text.find('\0'), Text.size()));
  TStrings List;
  std::size_t P = 0;
  for (;;) {
    std::size_t Cr = Text.find('\r', P);
    if (Cr == std::string_view::npos) {
      List.emplace_back(Text.substr(P));
      return List;
    }
    std::size_t End = Cr - P > 500 ? P + 500 : Cr;
    if (End != P) {
      while (End > P && static_cast<unsigned char>(Text[End]) <= 32) --End;
      ++End;
    }
    std::string Line(Text.substr(P, End - P));
    for (char& C : Line)
      if (static_cast<unsigned char>(C) < 32) C = ' ';
    List.push_back(Line);
    P = Cr + 1;
    if (P < Text.size() && Text[P] == '\n') ++P;
    if (P >= Text.size()) return List;
  }
}

// An image line "file||description||time" as an item of tab-separated
// parts; an empty file or description becomes one space.
std::string ImageItem(std::string Line) {
  Line = Line.substr(0, 257);  // a 255-character item with its tabs as "||"
  std::size_t Bar = Line.find("||");
  if (Bar == std::string::npos) return Line;
  std::string File = Line.substr(0, Bar), Rest = Line.substr(Bar + 2), Item;
  if (File.empty()) File = " ";
  std::size_t Bar2 = Rest.find("||");
  if (Bar2 != std::string::npos) {
    std::string Desc = Rest.substr(0, Bar2);
    Rest = Rest.substr(Bar2 + 2);
    Item = File + "\t" + (Desc.empty() ? " " : Desc);
  } else {
    Item = File;
  }
  return (Item + "\t" + Rest).substr(0, 255);
}

// The long-field rule: the Lyrics3 field Ext where it starts with the ID3v1
// field at Ofs, else the ID3v1 field; nothing without an ID3v1 tag.
std::string LongField(const TTail& T, std::size_t Ofs, const std::string& Ext) {
  if (!T.HasID3) return std::string();
  std::string Short = FieldText(std::string_view(reinterpret_cast<const char*>(T.Id3Block.data()) + Ofs, 30));
  if (!Ext.empty() && FieldText(std::string_view(Ext).substr(0, 30)) == Short) return Ext;
  return Short;
}

bool IsFieldHeader(std::string_view H) {
  for (int I = 0; I < 8; ++I) {
    const char C = H[I];
    const bool Ok = I < 3 ? (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') : C >= '0' && C <= '9';
    if (!Ok) return false;
  }
  return true;
}

// Version 2.00: "LYRICSBEGIN", fields of a three-letter id, five digits of
// size and the data, a six-digit size of all that, "LYRICS200". The tag is
// whole only when every header is well formed and the fields end exactly at
// the size field; else the tag area starts at the size field.
void ReadVersion2(std::string_view F, TTail& T) {
  const int64_t N = static_cast<int64_t>(F.size());
  auto At = [&](int64_t Ofs, int64_t Len) {  // bytes at Ofs, fewer at the end
    return F.substr(static_cast<std::size_t>(Ofs), static_cast<std::size_t>(Len));
  };
  T.Lyrics3Ver = 2;
  if (N < 143) return;
  T.AreaStart = N - 143;
  const int32_t TagSize = ValueOf(At(N - 143, 6));
  if (TagSize < 9 || N - 143 - TagSize < 0) return;
  int64_t Pos = N - 143 - TagSize;
  if (UpperStr(At(Pos, 11)) != "LYRICSBEGIN") return;
  T.AreaStart = Pos;
  Pos += 11;
  for (int64_t Consumed = 0; Consumed < TagSize - 11;) {
    std::string_view Header = At(Pos, 8);
    if (Consumed + 8 > TagSize - 11 || Header.size() < 8 || !IsFieldHeader(Header)) {
      T.AreaStart = N - 143;
      T.FieldsBroken = true;
      return;
    }
    Pos += 8;
    Consumed += 8;
    const std::string Id = UpperStr(Header.substr(0, 3));
    const int32_t Size = ValueOf(Header.substr(3, 5));
    if (Size <= 0) continue;
    std::string_view Data = At(Pos, Size);
    if (Consumed + Size > TagSize - 11 || Data.size() < static_cast<std::size_t>(Size)) {
      T.AreaStart = N - 143;
      T.FieldsBroken = true;
      return;
    }
    Pos += Size;
    Consumed += Size;
    const std::string First250(Data.substr(0, 250));
    if (Id == "LYR") {
      T.Lyrics = SplitLines(Data);
    } else if (Id == "INF") {
      T.Info = SplitLines(Data);
    } else if (Id == "AUT") {
      T.Author = First250;
    } else if (Id == "IMG") {
      T.Images = SplitLines(Data);
      for (auto& L : T.Images) L = ImageItem(L);
    } else if (Id == "EAL" || Id == "EAR" || Id == "ETT") {
      const std::size_t Ofs = Id == "EAL" ? 63 : Id == "EAR" ? 33 : 3;
      std::string& Ext = Id == "EAL" ? T.ExtAlbum : Id == "EAR" ? T.ExtArtist : T.ExtTitle;
      Ext = LongField(T, Ofs, First250);
      if (Ext.size() <= 30) Ext.clear();
    }
  }
  T.Whole = true;
}

// Version 1: "LYRICSBEGIN", the lyrics, "LYRICSEND"; the start marker is
// searched in the last 5100 bytes before the ID3v1 tag (all of them when
// there are fewer than 5111).
void ReadVersion1(std::string_view F, TTail& T) {
  const int64_t N = static_cast<int64_t>(F.size());
  const int64_t Avail = N - 128, Window = Avail < 5111 ? Avail : 5100;
  if (Window <= 0) return;
  const std::string_view Block = F.substr(static_cast<std::size_t>(Avail - Window), static_cast<std::size_t>(Window));
  const std::size_t J = Block.find("LYRICSBEGIN");
  if (J == std::string_view::npos) {
    T.AreaStart = N - 137;
    return;
  }
  T.Lyrics3Ver = 1;
  T.Whole = true;
  T.Lyrics = SplitLines(Block.substr(J + 11, Block.size() - 9 - (J + 11)));
  T.AreaStart = Avail - Window + static_cast<int64_t>(J);
}

}  // namespace

TTail ReadTail(std::string_view F) {
  TTail T;
  const int64_t N = static_cast<int64_t>(F.size());
  T.HasID3 = N >= 128 && F.substr(F.size() - 128, 3) == "TAG";
  if (T.HasID3) std::memcpy(T.Id3Block.data(), F.data() + N - 128, 128);
  const std::string_view End = N >= 137 ? F.substr(F.size() - 137, 9) : std::string_view();
  if (End == "LYRICSEND")
    ReadVersion1(F, T);
  else if (End == "LYRICS200")
    ReadVersion2(F, T);
  if (T.AreaStart == -1) T.AreaStart = T.HasID3 ? N - 128 : N;
  return T;
}

TTrackTags TrackTagsOf(const TTail& T) {
  TTrackTags Tags;
  if (!T.HasID3) return Tags;
  const auto* Image = reinterpret_cast<const char*>(T.Id3Block.data());
  Tags.HasID3 = true;
  Tags.Title = LongField(T, 3, T.ExtTitle);
  Tags.Artist = LongField(T, 33, T.ExtArtist);
  Tags.Album = LongField(T, 63, T.ExtAlbum);
  Tags.Year = FieldText(std::string_view(Image + 93, 4));
  Tags.Comment = FieldText(std::string_view(Image + 97, 30));
  Tags.Genre = T.Id3Block[127];
  Tags.Author = T.Author;
  Tags.Lyrics = T.Lyrics;
  Tags.Info = T.Info;
  Tags.Images = T.Images;
  Tags.Lyrics3Ver = static_cast<uint8_t>(T.Lyrics3Ver);
  Tags.ExtTitle = T.ExtTitle;
  Tags.ExtArtist = T.ExtArtist;
  Tags.ExtAlbum = T.ExtAlbum;
  Tags.TagStart = T.AreaStart;
  return Tags;
}

}  // namespace tagmodel
