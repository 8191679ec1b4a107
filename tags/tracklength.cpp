/*
 * Measures an MP3 track's length by giving TagLib's MPEG reader a stream that shows it only the
 * audio between the ID3v2 tag at the start and the tag area at the end. The path form opens the
 * track through TMP3TagFile to find where the end tag area begins and closes it. It then reopens
 * the file as a plain descriptor to read the ID3v2 header's declared size, which marks where the
 * audio starts. Both bounds go to the descriptor form, which builds the window stream and copies
 * TagLib's average properties into TTrackLength. The stream never writes, and its budget caps the
 * bytes TagLib can pull through it in total.
 */
#include "tags/tracklength.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tiostream.h>

#include <algorithm>

#include "platform/posixfile.h"
#include "tags/id3v2layout.h"
#include "tags/tags.h"

namespace {

// A read-only window [Start, End) of an open file, which stops giving bytes
// once a budget is spent (TagLib then finds no more frames).
class TWindowStream : public TagLib::IOStream {
 public:
  // Positions in FPos are relative to Start, so TagLib sees the window as a whole file that begins
  // at 0 and is FLength bytes long.
  TWindowStream(int Fd, int64_t Start, int64_t End) : FFd(Fd), FStart(Start), FLength(End - Start) {}
  TagLib::FileName name() const override { return ""; }
  TagLib::ByteVector readBlock(unsigned long Length) override {
    // Reads the least of what was asked, what is left before the window's end and what is left of
    // the budget. For example, a 4096-byte request with 1000 bytes left in the window and 500 in
    // the budget reads 500.
    const int64_t N = std::min<int64_t>({static_cast<int64_t>(Length), FLength - FPos, FBudget});
    if (N <= 0) return {};
    TagLib::ByteVector B(static_cast<unsigned>(N), '\0');
    const int64_t Got = FileReadAt(FFd, B.data(), static_cast<std::size_t>(N), FStart + FPos);
    // A failed or empty read returns no bytes and leaves the position and the budget unchanged.
    if (Got <= 0) return {};
    // Only the bytes actually received are kept, and only they advance the position and spend the
    // budget.
    B.resize(static_cast<unsigned>(Got));
    FPos += Got;
    FBudget -= Got;
    return B;
  }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  // Seeks are clamped into [0, FLength], so a seek past either end lands on it; seeking back does
  // not restore the budget.
  void seek(long Offset, Position P) override {
    const int64_t Base = P == Beginning ? 0 : P == Current ? FPos : FLength;
    FPos = std::clamp<int64_t>(Base + Offset, 0, FLength);
  }
  long tell() const override { return static_cast<long>(FPos); }
  long length() override { return static_cast<long>(FLength); }
  void truncate(long) override {}

 private:
  int FFd;
  int64_t FStart, FLength, FPos = 0;
  int64_t FBudget = kTrackLengthReadCap;
};

}  // namespace

bool MP3TrackLength(int Fd, int64_t AudioStart, int64_t AudioEnd, TTrackLength& Out) {
  Out = TTrackLength{};
  // A negative start or an empty or reversed window gives no length, with Out already reset.
  if (AudioStart < 0 || AudioEnd <= AudioStart) return false;
  TWindowStream Stream(Fd, AudioStart, AudioEnd);
  // The third argument asks TagLib to read the audio properties, with the Average read style.
  TagLib::MPEG::File File(&Stream, TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Average);
  const TagLib::MPEG::Properties* P = File.isValid() ? File.audioProperties() : nullptr;
  // A sample rate of zero or less means no usable frame header was found.
  if (!P || P->sampleRate() <= 0) return false;
  Out.Ms = P->lengthInMilliseconds();
  Out.Bitrate = P->bitrate();
  Out.SampleRate = P->sampleRate();
  Out.Channels = P->channels();
  // Exact is set only when TagLib reports a Xing header in the first frame, whose frame count
  // gives the length.
  Out.Exact = P->xingHeader() != nullptr;
  // A length of zero milliseconds still fails, though the other fields stay filled.
  return Out.Ms > 0;
}

bool MP3TrackLength(const std::string& Path, TTrackLength& Out) {
  Out = TTrackLength{};
  TMP3TagFile Tags;
  Tags.SetFileName(Path);
  if (!Tags.OpenFile(true)) return false;
  Tags.ReadID3Tag();
  Tags.ReadLyrics3(nullptr, nullptr, nullptr);
  // TagStart is read after both tag reads and marks where the audio ends.
  const int64_t End = Tags.TagStart();
  Tags.CloseFile();
  int64_t Size = 0;
  // The track is reopened as a plain descriptor for the window stream's positioned reads.
  const int Fd = FileOpen(Path, true, &Size);
  if (Fd < 0) return false;
  char Head[id3v2::kHeaderSize];
  const int64_t Got = FileReadAt(Fd, Head, sizeof Head, 0);
  int64_t Start = Got > 0 ? id3v2::DeclaredSize(std::string_view(Head, static_cast<std::size_t>(Got))) : 0;
  // Start falls back to 0 when nothing was read, when the declared size is negative, or when it
  // would pass the audio's end.
  if (Start < 0 || Start > End) Start = 0;
  const bool Ok = MP3TrackLength(Fd, Start, End, Out);
  FileClose(Fd);
  return Ok;
}
