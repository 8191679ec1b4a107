// Time stamps as times: a stamp read as hundredths of a second, moved, and
// written back in its own form.
//
// "[mm:ss]" is the stamp the Lyrics3 tag knows: two digits each, no range
// check ("[00:75]" is 75 s). Readers that allow hundredths also take
// "[mm:ss.xx]". The functions work on any character type, so the tag store's
// byte lines and the editor's UTF-16 text share them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TStampPrecision { Seconds, Hundredths };

// A stamp found in a text. Length 0: none.
struct TStampTime {
  std::size_t Length = 0;
  std::int32_t Centis = 0;  // its time in hundredths of a second
  TStampPrecision Precision = TStampPrecision::Seconds;
};

// The largest time a form holds: [99:59], [99:59.99].
constexpr std::int32_t MaxStampCentis(TStampPrecision P) { return P == TStampPrecision::Seconds ? 599'900 : 599'999; }

namespace stampdetail {
template <class Char>
constexpr int DigitOf(Char C) {
  return C >= Char('0') && C <= Char('9') ? int(C - Char('0')) : -1;
}
}  // namespace stampdetail

// The stamp starting at P of S, in the forms up to Finest.
template <class Char>
TStampTime StampAt(std::basic_string_view<Char> S, std::size_t P, TStampPrecision Finest = TStampPrecision::Seconds) {
  using stampdetail::DigitOf;
  TStampTime T;
  if (P >= S.size() || S.size() - P < 7 || S[P] != Char('[') || S[P + 3] != Char(':')) return T;
  const int M1 = DigitOf(S[P + 1]), M2 = DigitOf(S[P + 2]), S1 = DigitOf(S[P + 4]), S2 = DigitOf(S[P + 5]);
  if (M1 < 0 || M2 < 0 || S1 < 0 || S2 < 0) return T;
  const std::int32_t Whole = ((M1 * 10 + M2) * 60 + S1 * 10 + S2) * 100;
  if (S[P + 6] == Char(']')) return {7, Whole, TStampPrecision::Seconds};
  if (Finest != TStampPrecision::Hundredths || S.size() - P < 10 || S[P + 6] != Char('.') || S[P + 9] != Char(']'))
    return T;
  const int H1 = DigitOf(S[P + 7]), H2 = DigitOf(S[P + 8]);
  if (H1 < 0 || H2 < 0) return T;
  return {10, Whole + H1 * 10 + H2, TStampPrecision::Hundredths};
}

// "[mm:ss]" or "[mm:ss.xx]" for Centis (0 or more): the form's digits,
// truncated; minutes of 100 or more take three or more digits.
std::string StampText(std::int32_t Centis, TStampPrecision P);

// ---- Moving stamps.

struct TShiftCount {
  int Moved = 0;    // stamps whose text changed
  int Floored = 0;  // would have gone below zero: now [00:00]
  int Capped = 0;   // would have gone past the largest the form holds
};

// The time of Stamp moved by Delta: rounded to its form (a half up), kept
// within 0 .. MaxStampCentis; Count learns of a clamp.
std::int32_t ShiftedCentis(const TStampTime& Stamp, std::int32_t Delta, TShiftCount& Count);

// One stamp rewritten: Length characters at Pos become Text.
struct TStampEdit {
  std::size_t Pos = 0, Length = 0;
  std::string Text;
};

// Every stamp in S[From, To) moved by Delta, each in its own form. A stamp
// must start in the range and end in it. Edits go into Edits (may be null),
// in text order, only for stamps whose text changes. A Delta of 0 changes
// nothing (not even "[00:75]").
template <class Char>
TShiftCount ShiftStamps(std::basic_string_view<Char> S, std::size_t From, std::size_t To, std::int32_t Delta,
                        TStampPrecision Finest, std::vector<TStampEdit>* Edits) {
  TShiftCount Count;
  if (Delta == 0) return Count;
  To = std::min(To, S.size());
  const std::basic_string_view<Char> Range = S.substr(0, To);
  std::size_t P = From;
  while (P < To) {
    if (Range[P] != Char('[')) {
      ++P;
      continue;
    }
    const TStampTime T = StampAt(Range, P, Finest);
    if (T.Length == 0) {
      ++P;
      continue;
    }
    std::string Text = StampText(ShiftedCentis(T, Delta, Count), T.Precision);
    bool Same = Text.size() == T.Length;
    for (std::size_t I = 0; Same && I < T.Length; ++I) Same = Range[P + I] == Char(Text[I]);
    if (!Same) {
      ++Count.Moved;
      if (Edits) Edits->push_back({P, T.Length, std::move(Text)});
    }
    P += T.Length;
  }
  return Count;
}

// Every stamp of Line moved by Delta, in place.
TShiftCount ShiftLineStamps(std::string& Line, std::int32_t Delta, TStampPrecision Finest = TStampPrecision::Seconds);
