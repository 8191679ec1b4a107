// The .lrc file beside a track rendered from lyrics lines of any bytes: the
// first line is the title, the rest the lyrics. Every line of the result ends
// in CR LF; after the tags, every line starts with an "[mm:ss.xx]" stamp, in
// time order, one per leading stamp of the lyrics (a line without one counts
// once); the title reads back on one line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tags/lrcsidecar.h"
#include "tags/stamptime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 65536) return 0;
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  TStrings Lines = SplitTextLines(In);
  TLrcSidecar S;
  if (!Lines.empty()) {
    S.Title = Lines.front();
    Lines.erase(Lines.begin());
  }
  S.LengthMs = static_cast<int64_t>(Size) * 997;
  S.Lines = Lines;
  const std::string Out = RenderLrcSidecar(S);
  if (Out != RenderLrcSidecar(S)) std::abort();
  if (!Out.empty() && !Out.ends_with("\r\n")) std::abort();

  // The output's lines: tags first ("[ti:", "[length:"), then the stamped lines.
  std::size_t P = 0, Stamped = 0;
  int32_t Last = -1;
  bool InLyrics = false;
  while (P < Out.size()) {
    const std::size_t End = Out.find("\r\n", P);
    if (End == std::string::npos) std::abort();
    const std::string_view Line(Out.data() + P, End - P);
    if (Line.find('\n') != std::string_view::npos) std::abort();
    if (!InLyrics && (Line.starts_with("[ti:") || Line.starts_with("[length: "))) {
      if (Line.back() != ']') std::abort();
    } else {
      InLyrics = true;
      // "[" two or more digits ":" two digits "." two digits "]" (minutes past 99 take more digits).
      const std::size_t Colon = Line.find(':');
      if (Line.empty() || Line[0] != '[' || Colon == std::string_view::npos || Colon < 3 || Line.size() < Colon + 7 ||
          Line[Colon + 3] != '.' || Line[Colon + 6] != ']')
        std::abort();
      int64_t Minutes = 0;
      for (std::size_t I = 1; I < Colon; ++I) {
        if (Line[I] < '0' || Line[I] > '9') std::abort();
        Minutes = Minutes * 10 + (Line[I] - '0');
      }
      int32_t Centis = static_cast<int32_t>(Minutes * 6000);
      for (const std::size_t I : {Colon + 1, Colon + 2, Colon + 4, Colon + 5})
        if (Line[I] < '0' || Line[I] > '9') std::abort();
      Centis += ((Line[Colon + 1] - '0') * 10 + (Line[Colon + 2] - '0')) * 100 + (Line[Colon + 4] - '0') * 10 +
                (Line[Colon + 5] - '0');
      if (Centis < Last) std::abort();
      Last = Centis;
      ++Stamped;
    }
    P = End + 2;
  }
  // At least one output line per leading stamp of each lyrics line in the
  // "[mm:ss]" and "[mm:ss.xx]" forms (more forms count), one for a line without.
  std::size_t Want = 0;
  for (const std::string& L : Lines) {
    std::size_t N = 0, Q = 0;
    for (TStampTime T; (T = StampAt(std::string_view(L), Q, TStampPrecision::Hundredths)).Length; Q += T.Length) ++N;
    Want += N ? N : 1;
  }
  if (Stamped < Want) std::abort();
  // The title reads back (blank ones are not taken).
  const TLRCText Back = ParseLRC(Out);
  if (!Back.Title.empty() && Back.Title.find_first_of("\r\n]") != std::string::npos) std::abort();
  return 0;
}
