// Tag areas built byte by byte, independent of the writer: the ID3v1 tag, the
// Lyrics3 fields and tags around them. Shared by the tag, versetag and
// benchmark code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tagbytes {

// S cut or filled with NULs to Width bytes.
inline std::string Pad(std::string_view S, std::size_t Width) {
  std::string R(S.substr(0, Width));
  R.resize(Width, '\0');
  return R;
}

// N in decimal, Width digits with leading zeros.
inline std::string Digits(std::size_t N, int Width) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%0*zu", Width, N);
  return Buf;
}

// A 128-byte ID3v1 tag.
inline std::string Id3(std::string_view Title = "", std::string_view Artist = "", std::string_view Album = "",
                       std::string_view Year = "", std::string_view Comment = "", uint8_t Genre = 0) {
  std::string T = "TAG" + Pad(Title, 30) + Pad(Artist, 30) + Pad(Album, 30) + Pad(Year, 4) + Pad(Comment, 30);
  T += static_cast<char>(Genre);
  return T;
}

// One Lyrics3 v2.00 field: id, 5-digit size, data.
inline std::string Field(std::string_view Id, std::string_view Data) {
  return std::string(Id) + Digits(Data.size(), 5) + std::string(Data);
}

// A version 2.00 tag around its fields (without the ID3v1 tag); Begin other
// than "LYRICSBEGIN" makes a broken one.
inline std::string V2Tag(std::string_view Fields, std::string_view Begin = "LYRICSBEGIN") {
  const std::string Body = std::string(Begin) + std::string(Fields);
  return Body + Digits(Body.size(), 6) + "LYRICS200";
}

// A version 1 tag (without the ID3v1 tag).
inline std::string V1Tag(std::string_view Text) { return "LYRICSBEGIN" + std::string(Text) + "LYRICSEND"; }

}  // namespace tagbytes
