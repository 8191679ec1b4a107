// ID3v2 tags built byte by byte from the format, independent of the writer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace id3test {

inline std::string SyncSafe(uint32_t V) {
  std::string S(4, '\0');
  for (int I = 3; I >= 0; --I, V >>= 7) S[static_cast<std::size_t>(I)] = static_cast<char>(V & 0x7F);
  return S;
}

inline std::string BigEndian(uint32_t V, int Bytes) {
  std::string S(static_cast<std::size_t>(Bytes), '\0');
  for (int I = Bytes - 1; I >= 0; --I, V >>= 8) S[static_cast<std::size_t>(I)] = static_cast<char>(V & 0xFF);
  return S;
}

// A frame of version Major (2: 6-byte header without flags; 3: plain size;
// 4: synchsafe size). Size overrides the stated size.
inline std::string Frame(int Major, std::string_view Id, std::string_view Data, uint8_t Status = 0, uint8_t Format = 0,
                         int64_t Size = -1) {
  const uint32_t N = Size < 0 ? static_cast<uint32_t>(Data.size()) : static_cast<uint32_t>(Size);
  std::string F(Id);
  if (Major == 2) return F + BigEndian(N, 3) + std::string(Data);
  F += Major == 3 ? BigEndian(N, 4) : SyncSafe(N);
  F += static_cast<char>(Status);
  F += static_cast<char>(Format);
  return F + std::string(Data);
}

// A whole tag: header, the bytes given (extended header, frames), padding.
inline std::string Tag(int Major, std::string_view Frames, std::size_t Padding = 0, uint8_t Flags = 0,
                       int64_t Size = -1) {
  const uint32_t N = Size < 0 ? static_cast<uint32_t>(Frames.size() + Padding) : static_cast<uint32_t>(Size);
  std::string T = "ID3";
  T += static_cast<char>(Major);
  T += '\0';
  T += static_cast<char>(Flags);
  T += SyncSafe(N);
  T += Frames;
  T.append(Padding, '\0');
  return T;
}

// UTF-16 with a byte-order mark (little endian), from ASCII or UTF-8 below U+10000.
inline std::string Utf16(std::string_view Utf8) {
  std::string S = "\xFF\xFE";
  for (std::size_t I = 0; I < Utf8.size();) {
    uint32_t C = static_cast<unsigned char>(Utf8[I]);
    std::size_t N = C < 0x80 ? 1 : C < 0xE0 ? 2 : 3;
    if (N == 2) C = ((C & 0x1F) << 6) | (Utf8[I + 1] & 0x3F);
    if (N == 3) C = ((C & 0x0F) << 12) | ((Utf8[I + 1] & 0x3F) << 6) | (Utf8[I + 2] & 0x3F);
    I += N;
    S += static_cast<char>(C & 0xFF);
    S += static_cast<char>(C >> 8);
  }
  return S;
}

// USLT data: encoding 0 (Latin-1, text as given) or 1 (UTF-16).
inline std::string UsltData(int Encoding, std::string_view Lang, std::string_view Desc, std::string_view Text) {
  std::string D(1, static_cast<char>(Encoding));
  D += Lang;
  if (Encoding == 1) {
    D += Utf16(Desc) + std::string(2, '\0') + Utf16(Text);
  } else {
    D += std::string(Desc) + '\0' + std::string(Text);
  }
  return D;
}

// SYLT data, Latin-1 entries.
inline std::string SyltData(int Format, int Type, std::string_view Lang,
                            std::initializer_list<std::pair<std::string, uint32_t>> Entries,
                            std::string_view Desc = "") {
  std::string D(1, '\0');
  D += Lang;
  D += static_cast<char>(Format);
  D += static_cast<char>(Type);
  D += std::string(Desc) + '\0';
  for (const auto& [Text, Time] : Entries) D += Text + '\0' + BigEndian(Time, 4);
  return D;
}

// Text frame data (Latin-1).
inline std::string TextData(std::string_view Text) { return std::string(1, '\0') + std::string(Text); }

// Unsynchronises bytes: 0xFF followed by 0x00 or a byte >= 0xE0 gets a 0x00 after it.
inline std::string Unsync(std::string_view B) {
  std::string R;
  for (std::size_t I = 0; I < B.size(); ++I) {
    R += B[I];
    if (static_cast<unsigned char>(B[I]) == 0xFF &&
        (I + 1 == B.size() || B[I + 1] == '\0' || static_cast<unsigned char>(B[I + 1]) >= 0xE0))
      R += '\0';
  }
  return R;
}

// Undoes unsynchronisation: 0xFF 0x00 becomes 0xFF.
inline std::string Resync(std::string_view B) {
  std::string R;
  for (std::size_t I = 0; I < B.size(); ++I) {
    R += B[I];
    if (static_cast<unsigned char>(B[I]) == 0xFF && I + 1 < B.size() && B[I + 1] == '\0') ++I;
  }
  return R;
}

// Audio-like bytes: frame syncs of MPEG-1 layer III, 128 kbit/s, 44.1 kHz.
inline std::string MpegAudio(std::size_t Frames) {
  std::string A;
  for (std::size_t I = 0; I < Frames; ++I) {
    std::string F = "\xFF\xFB\x90\x64";
    F.resize(417, static_cast<char>(0x55 + I % 7));
    A += F;
  }
  return A;
}

}  // namespace id3test
