/*
 * Walks an ID3v2 tag's bytes without decoding any frame's contents: the 10-byte header, an
 * optional extended header, then frames up to the zero padding. For each frame it records the id,
 * flags, offset and size. Walk stops at the first problem and returns a layout that is not Whole,
 * with a short reason, so callers can refuse to trust or rewrite the tag. Version 2.2 and 2.3
 * bodies marked unsynchronised are resynchronised first, so frame offsets refer to Body rather
 * than to the file.
 */
#include "tags/id3v2layout.h"

#include <cstring>

namespace id3v2 {

namespace {

// Reads up to four bytes as one big-endian number; the three bytes 00 01 00 give 256.
uint32_t BigEndian(std::string_view B) {
  uint32_t V = 0;
  for (const char C : B) V = (V << 8) | static_cast<unsigned char>(C);
  return V;
}

bool IdChar(char C) { return (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'); }

// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
std::string Resync(std::string_view B) {
  std::string R;
  R.reserve(B.size());
  for (std::size_t I = 0; I < B.size(); ++I) {
    R += B[I];
    // Only a 0x00 directly after 0xFF is dropped: FF 00 E0 becomes FF E0, and FF 00 00 becomes FF
    // 00.
    if (static_cast<unsigned char>(B[I]) == 0xFF && I + 1 < B.size() && B[I + 1] == '\0') ++I;
  }
  return R;
}

// True when every byte of B is zero; eight at a time.
bool AllZero(std::string_view B) {
  std::size_t I = 0;
  for (; I + 8 <= B.size(); I += 8) {
    uint64_t W;
    std::memcpy(&W, B.data() + I, 8);
    if (W) return false;
  }
  for (; I < B.size(); ++I)
    if (B[I]) return false;
  return true;
}

TLayout& Broken(TLayout& L, const char* Why) {
  L.Whole = false;
  L.Why = Why;
  return L;
}

}  // namespace

bool IsUtf8(std::string_view B) {
  for (std::size_t I = 0; I < B.size();) {
    const auto C = static_cast<unsigned char>(B[I]);
    if (C < 0x80) {
      ++I;
      continue;
    }
    // The lead byte fixes the sequence length; C0, C1, F5 to FF and stray continuation bytes 80 to
    // BF give 0 and fail.
    const std::size_t N = C >= 0xC2 && C <= 0xDF ? 2 : C >= 0xE0 && C <= 0xEF ? 3 : C >= 0xF0 && C <= 0xF4 ? 4 : 0;
    if (N == 0 || I + N > B.size()) return false;
    const auto C1 = static_cast<unsigned char>(B[I + 1]);
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    const unsigned char Lo = C == 0xE0 ? 0xA0 : C == 0xF0 ? 0x90 : 0x80;
    const unsigned char Hi = C == 0xED ? 0x9F : C == 0xF4 ? 0x8F : 0xBF;
    // For example, E0 80 80 fails because after E0 the second byte must be at least A0, and ED A0
    // 80 fails because after ED it must be at most 9F.
    if (C1 < Lo || C1 > Hi) return false;
    for (std::size_t K = 2; K < N; ++K)
      if ((static_cast<unsigned char>(B[I + K]) & 0xC0) != 0x80) return false;
    I += N;
  }
  return true;
}

int64_t SyncSafe(std::string_view Four) {
  int64_t V = 0;
  for (const char C : Four) {
    const auto B = static_cast<unsigned char>(C);
    // The bytes 00 00 02 01 give 2 × 128 + 1 = 257.
    if (B & 0x80) return -1;
    V = (V << 7) | B;
  }
  return V;
}

std::string SyncSafeBytes(uint32_t Value) {
  std::string S(4, '\0');
  // Only the low 28 bits survive, seven per byte, filled from the last byte back.
  for (int I = 3; I >= 0; --I, Value >>= 7) S[static_cast<std::size_t>(I)] = static_cast<char>(Value & 0x7F);
  return S;
}

bool TFrame::Compressed(int Major) const {
  // The format-flag bits sit at different places in 2.3 and 2.4; for Major 2 every one of these
  // tests is false.
  return Major == 3 ? (Format & 0x80) != 0 : Major == 4 && (Format & 0x08) != 0;
}
bool TFrame::Encrypted(int Major) const {
  return Major == 3 ? (Format & 0x40) != 0 : Major == 4 && (Format & 0x04) != 0;
}
bool TFrame::Grouped(int Major) const { return Major == 3 ? (Format & 0x20) != 0 : Major == 4 && (Format & 0x40) != 0; }

int64_t DeclaredSize(std::string_view B) {
  if (B.size() < kHeaderSize || B.substr(0, 3) != "ID3") return 0;
  const auto Major = static_cast<unsigned char>(B[3]);
  const int64_t Size = SyncSafe(B.substr(6, 4));
  // A revision byte of 0xFF, or a size byte with its top bit set, marks the header as damaged. A
  // 2.4 tag with a footer and size bytes 00 00 02 01 gives 10 + 257 + 10 = 277.
  if (Major < 2 || Major > 4 || static_cast<unsigned char>(B[4]) == 0xFF || Size < 0) return -1;
  const bool Footer = Major == 4 && (static_cast<unsigned char>(B[5]) & kFooter);
  return static_cast<int64_t>(kHeaderSize) + Size + (Footer ? 10 : 0);
}

TLayout Walk(std::string_view Region) {
  TLayout L;
  if (Region.size() < 3 || Region.substr(0, 3) != "ID3") return L;
  L.Present = true;
  if (Region.size() < kHeaderSize) return Broken(L, "the tag's header is cut short");
  L.Header.assign(Region.substr(0, kHeaderSize));
  L.Major = static_cast<unsigned char>(Region[3]);
  L.Revision = static_cast<unsigned char>(Region[4]);
  L.Flags = static_cast<unsigned char>(Region[5]);
  L.Size = DeclaredSize(Region);
  if (L.Size < 0) {
    L.Size = 0;
    return Broken(L, L.Major < 2 || L.Major > 4 ? "an unknown ID3v2 version" : "the tag's header is damaged");
  }
  // Declared is the part between the header and the footer; the footer bit counts only in version
  // 4, as in DeclaredSize.
  const int64_t Declared = L.Size - static_cast<int64_t>(kHeaderSize) - (L.Flags & kFooter && L.Major == 4 ? 10 : 0);
  if (static_cast<int64_t>(Region.size()) < L.Size) return Broken(L, "the tag is cut short");
  const uint8_t Known = L.Major == 2   ? kUnsync | kExtended
                        : L.Major == 3 ? kUnsync | kExtended | kExperimental
                                       : kUnsync | kExtended | kExperimental | kFooter;
  if (L.Flags & ~Known) return Broken(L, "the tag has unknown flags");
  if (L.Major == 2 && (L.Flags & kExtended))
    return Broken(L, "a compressed ID3v2.2 tag");  // no scheme was ever defined
  std::string_view Raw = Region.substr(kHeaderSize, static_cast<std::size_t>(Declared));
  // Before version 2.4 the whole tag is unsynchronised; in 2.4 each frame is.
  L.Body = L.Major < 4 && (L.Flags & kUnsync) ? Resync(Raw) : std::string(Raw);
  std::size_t Pos = 0;
  if (L.Flags & kExtended) {
    if (L.Body.size() < 6) return Broken(L, "the extended header runs past the tag");
    // A 2.3 extended header's size leaves out its own four size bytes, hence the added 4; a 2.4
    // one is synchsafe and counts them. Either way it must be at least 6 bytes and fit inside the
    // body.
    int64_t ExtSize = L.Major == 3 ? int64_t(BigEndian(std::string_view(L.Body).substr(0, 4))) + 4
                                   : SyncSafe(std::string_view(L.Body).substr(0, 4));
    if (ExtSize < 6 || ExtSize > static_cast<int64_t>(L.Body.size()))
      return Broken(L, "the extended header runs past the tag");
    Pos = static_cast<std::size_t>(ExtSize);
  }
  const std::size_t HeaderSize = L.FrameHeaderSize();
  const std::size_t IdSize = L.Major == 2 ? 3 : 4;
  const std::string_view Body = L.Body;
  while (Pos < Body.size()) {
    if (Body[Pos] == '\0') {
      // Padding: zeros to the end.
      if (!AllZero(Body.substr(Pos))) return Broken(L, "bytes after the padding");
      break;
    }
    // The frame header must fit in what is left of the body, which also keeps the subtraction in
    // the size check below from wrapping.
    if (Body.size() - Pos < HeaderSize) return Broken(L, "bytes after the last frame");
    TFrame F;
    F.Id.assign(Body.substr(Pos, IdSize));
    for (const char C : F.Id)
      if (!IdChar(C)) return Broken(L, "a frame with an invalid id");
    int64_t DataSize;
    if (L.Major == 2) {
      DataSize = BigEndian(Body.substr(Pos + 3, 3));
    } else if (L.Major == 3) {
      DataSize = BigEndian(Body.substr(Pos + 4, 4));
    } else {
      DataSize = SyncSafe(Body.substr(Pos + 4, 4));
      if (DataSize < 0) return Broken(L, "a frame size that is not synchsafe");
    }
    if (L.Major > 2) {
      F.Status = static_cast<unsigned char>(Body[Pos + 8]);
      F.Format = static_cast<unsigned char>(Body[Pos + 9]);
    }
    if (DataSize > static_cast<int64_t>(Body.size() - Pos - HeaderSize))
      return Broken(L, "a frame's size runs past the tag");
    // The cap bounds the Frames vector for a tag made of many tiny frames.
    if (L.Frames.size() == kMaxFrames) return Broken(L, "too many frames");
    F.At = Pos;
    F.Size = HeaderSize + static_cast<std::size_t>(DataSize);
    Pos += F.Size;
    L.Frames.push_back(std::move(F));
  }
  L.Whole = true;
  return L;
}

}  // namespace id3v2
