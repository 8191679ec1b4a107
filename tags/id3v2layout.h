// The layout of an ID3v2 tag: header, extended header, frames and padding,
// walked without reading any frame's contents. Tells whether the tag is whole
// (every frame inside it, nothing but zeros after the last), which the
// lyrics reader needs before it trusts the tag and the writer before it
// rewrites it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TID3v2Lyrics;

namespace id3v2 {

inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kMaxFrames = 65536;

// Header flags.
inline constexpr uint8_t kUnsync = 0x80, kExtended = 0x40, kExperimental = 0x20, kFooter = 0x10;

// A 28-bit number stored in four bytes of seven bits; -1 when a byte has its top bit.
int64_t SyncSafe(std::string_view Four);
std::string SyncSafeBytes(uint32_t Value);

struct TFrame {
  std::string Id;        // 3 (version 2.2) or 4 characters
  std::size_t At = 0;    // where its header starts in TLayout::Body
  std::size_t Size = 0;  // header and data
  uint8_t Status = 0;    // the two flag bytes (none in version 2.2)
  uint8_t Format = 0;
  std::string_view Bytes(const std::string& Body) const { return std::string_view(Body).substr(At, Size); }
  bool Compressed(int Major) const;
  bool Encrypted(int Major) const;
  bool Grouped(int Major) const;
};

struct TLayout {
  bool Present = false;  // starts with "ID3"
  int Major = 0, Revision = 0;
  uint8_t Flags = 0;
  int64_t Size = 0;  // header, declared size, footer
  bool Whole = false;
  std::string Why;
  std::string Header;  // the 10 header bytes
  std::string Body;    // the frames and padding (resynchronised in versions 2.2 and 2.3)
  std::vector<TFrame> Frames;
  std::size_t FrameHeaderSize() const { return Major == 2 ? 6 : 10; }
};

// Whether B is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF); TagLib turns text that is not into nothing.
bool IsUtf8(std::string_view B);

// The size a tag declares from its first 10 bytes (header, size, footer):
// 0 when Bytes do not start an ID3v2 header, -1 when the header is damaged.
int64_t DeclaredSize(std::string_view Bytes);

// Walks the tag at the start of Region (see ParseID3v2Lyrics).
TLayout Walk(std::string_view Region);

// The lyrics frames of a walked tag (see ParseID3v2Lyrics).
::TID3v2Lyrics ParseLayout(const TLayout& L);

// Reads the tag at the start of the open file Fd (FileSize bytes): its header,
// and when the size it declares fits the file and the cap, the rest. Size gets
// the declared size (0: no tag, -1: a damaged header); Region the tag's bytes,
// or (with Why the reason the rest was not read) the header's bytes alone. False on a read error (errno set).
bool ReadRegion(int Fd, int64_t FileSize, int64_t& Size, std::string& Region, std::string& Why);

}  // namespace id3v2
