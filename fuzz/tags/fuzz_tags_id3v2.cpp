// Fuzzes reading the lyrics frames of an ID3v2 tag, and rewriting the tag.
//
// The input is the start of a track. Reading it, from memory and from a file,
// never fails to end and gives the same frames both ways; whatever it reads
// is UTF-8. When the tag is complete, rewriting it with lyrics made from the
// input gives a complete tag that keeps every other frame byte for byte, reads
// the new lyrics back, fills the old space when it fits (else grows by
// multiples of 4096 with padding), and writes the same bytes a second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/tags/fuzzfiles.h"
#include "platform/posixfile.h"
#include "tags/id3v2layout.h"
#include "tags/id3v2lyrics.h"

namespace {

bool ValidUtf8(const std::string& S) { return id3v2::IsUtf8(S); }

std::vector<std::string> OtherFrames(std::string_view Tag) {
  const id3v2::TLayout L = id3v2::Walk(Tag);
  std::vector<std::string> R;
  for (const auto& F : L.Frames) {
    if (F.Id == "USLT" || F.Id == "SYLT") continue;
    std::string B(F.Bytes(L.Body));
    if (L.Major == 4) B[9] = static_cast<char>(B[9] & ~0x02);  // the unsynchronisation flag may move here
    R.push_back(std::move(B));
  }
  return R;
}

const std::string& TrackPath() {
  static const std::string P = fuzzfiles::ScratchBase("id3v2") + ".mp3";
  static const bool Registered = [] { return std::atexit([] { ::unlink(TrackPath().c_str()); }) == 0; }();
  (void)Registered;
  return P;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  const TID3v2Lyrics R = ParseID3v2Lyrics(In);
  for (const auto& U : R.Uslt) FUZZ_CHECK(ValidUtf8(U.Text) && ValidUtf8(U.Description) && U.Language.size() <= 3);
  for (const auto& S : R.Sylt)
    for (const auto& E : S.Entries) FUZZ_CHECK(ValidUtf8(E.Text));
  if (R.Present && R.Complete) FUZZ_CHECK(R.Size <= static_cast<int64_t>(Size));

  // From a file: the same, or refused before reading when the size lies.
  fuzzfiles::WriteWhole(TrackPath(), Data, Size);
  const int Fd = FileOpen(TrackPath(), true);
  FUZZ_CHECK(Fd >= 0);
  TID3v2Lyrics F;
  FUZZ_CHECK(ReadID3v2Lyrics(Fd, static_cast<int64_t>(Size), F));
  FileClose(Fd);
  FUZZ_CHECK(F.Present == R.Present);
  if (F.Complete) FUZZ_CHECK(F.Uslt == R.Uslt && F.Sylt == R.Sylt);

  // Lyrics from the input's own lines.
  std::vector<std::string> Lines;
  for (std::size_t P = 0, N; P < In.size() && Lines.size() < 50; P = N + 1) {
    N = In.find('\n', P);
    if (N == std::string::npos) N = In.size();
    Lines.push_back(In.substr(P, std::min<std::size_t>(N - P, 200)));
  }
  const auto Entries = LrcToSyltEntries(Lines);
  for (std::size_t I = 1; I < Entries.size(); ++I) FUZZ_CHECK(Entries[I - 1].Time <= Entries[I].Time);
  // Lines that are not UTF-8 are refused; the others are kept.
  std::vector<std::string> Good;
  bool AllGood = true;
  for (const auto& L : Lines) {
    if (ValidUtf8(L) && L.find('\0') == std::string::npos)
      Good.push_back(L);
    else
      AllGood &= L.find('\0') != std::string::npos;
  }
  {
    std::string Out, Why;
    if (!AllGood) FUZZ_CHECK(!RenderID3v2Lyrics("", 0, {Lines, true}, Out, Why) && !Why.empty());
  }

  // The save's plan, from the file.
  const int Fd2 = FileOpen(TrackPath(), true);
  FUZZ_CHECK(Fd2 >= 0);
  TID3v2LyricsWriter Writer({Good, true});
  TFrontPlan Plan;
  Writer.Plan(Fd2, static_cast<int64_t>(Size), static_cast<int64_t>(Size), Plan);
  FileClose(Fd2);
  if (R.Present && (!R.Complete || R.Version == 2)) FUZZ_CHECK(!Plan.Refusal.empty());
  if (!Plan.Refusal.empty()) return 0;
  FUZZ_CHECK(Plan.OldSize == (R.Present ? R.Size : 0));
  FUZZ_CHECK(Plan.OldBytes == In.substr(0, static_cast<std::size_t>(Plan.OldSize)));
  const std::string_view Old = Plan.OldBytes;
  const int64_t Space = Plan.OldSize;
  const std::string& Out = Plan.NewBytes;
  std::string Why;
  if (Out.empty()) {
    FUZZ_CHECK(Space == 0);
    return 0;
  }
  const TID3v2Lyrics Back = ParseID3v2Lyrics(Out);
  FUZZ_CHECK(Back.Complete && Back.Present && Back.Size == static_cast<int64_t>(Out.size()));
  FUZZ_CHECK(OtherFrames(Out) == OtherFrames(Old));
  if (static_cast<int64_t>(Out.size()) != Space) {
    FUZZ_CHECK(static_cast<int64_t>(Out.size()) > Space && (static_cast<int64_t>(Out.size()) - Space) % 4096 == 0);
  }
  bool Found = Good.empty() || LrcToUsltText(Good).empty();
  for (const auto& U : Back.Uslt) Found |= U.Description.empty() && U.Text == LrcToUsltText(Good);
  FUZZ_CHECK(Found);
  std::string Again;
  FUZZ_CHECK(RenderID3v2Lyrics(Out, static_cast<int64_t>(Out.size()), {Good, true}, Again, Why));
  FUZZ_CHECK(Again == Out);
  return 0;
}
