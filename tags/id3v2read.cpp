// Reading the lyrics frames of an ID3v2 tag: the layout is walked here, each
// USLT and SYLT frame is parsed by TagLib from its own bytes.
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posixfile.h"
#include "tags/id3v2layout.h"
#include "tags/id3v2lyrics.h"

namespace {

using namespace id3v2;

// Passing true to to8Bit makes TagLib return UTF-8.
std::string Utf8(const TagLib::String& S) { return S.to8Bit(true); }

std::string Language(const TagLib::ByteVector& B) {
  // Bytes outside printable ASCII, 32 to 126, become '?'.
  std::string L(B.data(), B.size());
  for (char& C : L)
    if (static_cast<unsigned char>(C) < 32 || static_cast<unsigned char>(C) > 126) C = '?';
  return L;
}

// The three-letter ids are version 2.2's names for the same frames.
bool IsUslt(const TFrame& F) { return F.Id == "USLT" || F.Id == "ULT"; }
bool IsSylt(const TFrame& F) { return F.Id == "SYLT" || F.Id == "SLT"; }

// Why TagLib is not given the frame, or null when it may be.
const char* Unreadable(const TFrame& F, int Major) {
  if (F.Encrypted(Major)) return "an encrypted lyrics frame";
  if (F.Compressed(Major)) return "a compressed lyrics frame";
  if (F.Grouped(Major)) return "a lyrics frame with a group mark";
  // The cap is checked against the frame's whole size, header included.
  if (F.Size > (IsUslt(F) ? kID3v2MaxUslt : kID3v2MaxSylt)) return "a lyrics frame too large to read";
  return nullptr;
}

}  // namespace

TID3v2Lyrics ParseID3v2Lyrics(std::string_view Region) { return id3v2::ParseLayout(Walk(Region)); }

TID3v2Lyrics id3v2::ParseLayout(const TLayout& L) {
  TID3v2Lyrics R;
  R.Present = L.Present;
  R.Version = L.Major;
  R.Size = L.Size;
  // A track with no tag counts as complete; a tag the walk rejected starts out incomplete, with
  // the walk's reason.
  R.Complete = !L.Present || L.Whole;
  R.Why = L.Why;
  // With no frames there is nothing for TagLib to parse, so no header is built.
  if (!L.Present || L.Frames.empty()) return R;
  // The tag's header tells TagLib the version and whether 2.4 frames are
  // unsynchronised; older tags were resynchronised as a whole already.
  std::string HeaderBytes = L.Header;
  if (L.Major < 4) HeaderBytes[5] = static_cast<char>(L.Flags & ~kUnsync);
  const TagLib::ID3v2::Header Header(TagLib::ByteVector(HeaderBytes.data(), static_cast<unsigned>(HeaderBytes.size())));
  const TagLib::ID3v2::FrameFactory* Factory = TagLib::ID3v2::FrameFactory::instance();
  // Only the first reason is kept, so Why names the earliest problem.
  auto Incomplete = [&R](const char* Why) {
    if (R.Complete) R.Why = Why;
    R.Complete = false;
  };
  for (const TFrame& F : L.Frames) {
    if (!IsUslt(F) && !IsSylt(F)) continue;
    if (const char* Why = Unreadable(F, L.Major)) {
      Incomplete(Why);
      continue;
    }
    const std::string_view B = F.Bytes(L.Body);
    std::unique_ptr<TagLib::ID3v2::Frame> Frame(
        Factory->createFrame(TagLib::ByteVector(B.data(), static_cast<unsigned>(B.size())), &Header));
    if (auto* U = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(Frame.get())) {
      R.Uslt.push_back({Language(U->language()), Utf8(U->description()), Utf8(U->text())});
    } else if (auto* S = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*>(Frame.get())) {
      TSyltFrame Out;
      Out.Language = Language(S->language());
      Out.Description = Utf8(S->description());
      Out.Format = static_cast<int>(S->timestampFormat());
      Out.ContentType = static_cast<int>(S->type());
      const auto Entries = S->synchedText();
      Out.Entries.reserve(Entries.size());
      for (const auto& E : Entries) Out.Entries.push_back({E.time, Utf8(E.text)});
      R.Sylt.push_back(std::move(Out));
    } else {
      // A lyrics frame that TagLib returns as some other type, or not at all, makes the result
      // incomplete rather than being dropped.
      Incomplete("a lyrics frame that cannot be read");
    }
  }
  return R;
}

namespace id3v2 {

bool ReadRegion(int Fd, int64_t FileSize, int64_t& Size, std::string& Region, std::string& Why) {
  Region.clear();
  char Head[kHeaderSize];
  const int64_t Got = FileReadAt(Fd, Head, sizeof Head, 0);
  if (Got < 0) return false;
  const std::string_view H(Head, static_cast<std::size_t>(Got));
  Size = DeclaredSize(H);
  // A file under 10 bytes that starts with "ID3" gets 0 from DeclaredSize; turning that into -1
  // treats it as damaged, not as having no tag.
  if (Size == 0 && H.size() >= 3 && H.substr(0, 3) == "ID3") Size = -1;  // cut short
  if (Size < 0) {
    Region.assign(H);  // the walk tells what is wrong with it
    Why = "the tag's header is damaged";
    return true;
  }
  if (Size == 0) return true;
  // When the tag runs past the file or the cap, Region keeps only the header, and ReadID3v2Lyrics
  // reports the tag as incomplete.
  Region.assign(H);  // the header alone unless the whole tag is read
  if (Size > FileSize) {
    Why = "the tag's size (" + std::to_string(Size) + " bytes) runs past the file's end (" + std::to_string(FileSize) +
          " bytes)";
    return true;
  }
  if (Size > kID3v2MaxTag) {
    Why = "the tag is larger than " + std::to_string(kID3v2MaxTag >> 20) + " MiB";
    return true;
  }
  Region.resize(static_cast<std::size_t>(Size));
  const int64_t Rest = FileReadAt(Fd, Region.data() + kHeaderSize, Region.size() - kHeaderSize, kHeaderSize);
  if (Rest < 0) return false;
  // A short read leaves Region smaller than Size, which ReadID3v2Lyrics treats as incomplete.
  Region.resize(kHeaderSize + static_cast<std::size_t>(Rest));
  return true;
}

}  // namespace id3v2

bool ReadID3v2Lyrics(int Fd, int64_t FileSize, TID3v2Lyrics& Out) {
  Out = TID3v2Lyrics{};
  Out.Complete = true;
  int64_t Size = 0;
  std::string Region, Why;
  if (!ReadRegion(Fd, FileSize, Size, Region, Why)) return false;
  if (Size == 0) return true;
  // A positive size with fewer bytes read marks the tag present and incomplete without walking it;
  // Version is the raw major byte, unchecked.
  if (Size > 0 && static_cast<int64_t>(Region.size()) != Size) {
    Out.Present = true;
    Out.Version = static_cast<unsigned char>(Region[3]);
    Out.Size = Size;
    Out.Complete = false;
    Out.Why = Why;
    return true;
  }
  // A damaged header (Size -1) reaches the walk too, and the walk's own reason replaces Why.
  Out = ParseID3v2Lyrics(Region);
  return true;
}
