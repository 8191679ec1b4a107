// LRC lines as the USLT and SYLT frames hold them.
#include <algorithm>

#include "tags/id3v2lyrics.h"

namespace {

bool Digit(char C) { return C >= '0' && C <= '9'; }

// A stamp "[mm:ss]", "[mm:ss.x]", "[mm:ss.xx]" or "[mm:ss.xxx]" at P (minutes
// one to three digits): its time in ms and its length, or 0.
std::size_t StampAt(std::string_view L, std::size_t P, uint32_t& Ms) {
  std::size_t I = P;
  if (I >= L.size() || L[I] != '[') return 0;
  ++I;
  uint32_t Min = 0;
  std::size_t MinDigits = 0;
  // A fourth minute digit is left where ':' is expected, so the stamp is refused.
  while (I < L.size() && Digit(L[I]) && MinDigits < 3)
    Min = Min * 10 + static_cast<uint32_t>(L[I++] - '0'), ++MinDigits;
  if (MinDigits == 0 || I + 3 > L.size() || L[I] != ':' || !Digit(L[I + 1]) || !Digit(L[I + 2])) return 0;
  const uint32_t Sec = static_cast<uint32_t>((L[I + 1] - '0') * 10 + (L[I + 2] - '0'));
  if (Sec > 59) return 0;
  I += 3;
  uint32_t Frac = 0;
  if (I < L.size() && L[I] == '.') {
    ++I;
    std::size_t N = 0;
    while (I < L.size() && Digit(L[I]) && N < 3) Frac = Frac * 10 + static_cast<uint32_t>(L[I++] - '0'), ++N;
    if (N == 0) return 0;
    for (; N < 3; ++N) Frac *= 10;
  }
  if (I >= L.size() || L[I] != ']') return 0;
  // For "[01:02.5]": Min 1, Sec 2, Frac 5 padded to 500, so Ms is 62500 and the length is 9.
  Ms = (Min * 60 + Sec) * 1000 + Frac;
  return I + 1 - P;
}

}  // namespace

std::string LrcToUsltText(const std::vector<std::string>& Lines) {
  std::string Text;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    // Lines are joined with no newline after the last one; no lines give an empty string.
    if (I) Text += '\n';
    Text += Lines[I];
  }
  return Text;
}

std::vector<TSyltEntry> LrcToSyltEntries(const std::vector<std::string>& Lines) {
  std::vector<TSyltEntry> Entries;
  for (const auto& Line : Lines) {
    std::vector<uint32_t> Times;
    std::size_t P = 0;
    uint32_t Ms = 0;
    // Stamps are taken only back to back from the line's start: "[00:01][00:05]Hi" gives two
    // entries with the text "Hi", while a stamp later in a line stays in the text.
    while (const std::size_t N = StampAt(Line, P, Ms)) {
      Times.push_back(Ms);
      P += N;
    }
    for (const uint32_t T : Times) Entries.push_back({T, Line.substr(P)});
  }
  // The stable sort keeps lines of equal time in the order they came.
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const TSyltEntry& A, const TSyltEntry& B) { return A.Time < B.Time; });
  return Entries;
}
