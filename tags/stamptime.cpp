/*
 * Stamp times are turned back into stamp text, and all the stamps of a line are moved.
 * ShiftLineStamps gets its edits from ShiftStamps, which clamps each time with ShiftedCentis,
 * writes it with StampText, and then applies the edits to the line.
 */
#include "tags/stamptime.h"

namespace {

// V must be between 0 and 99.
void TwoDigits(std::string& S, std::int32_t V) {
  S += char('0' + V / 10);
  S += char('0' + V % 10);
}

}  // namespace

std::string StampText(std::int32_t Centis, TStampPrecision P) {
  if (Centis < 0) Centis = 0;
  const std::int32_t Seconds = Centis / 100;
  std::string S = "[";
  const std::int32_t Minutes = Seconds / 60;
  // Minutes past 99 are written in full: 6000 seconds gives "[100:00]".
  if (Minutes >= 100)
    S += std::to_string(Minutes);
  else
    TwoDigits(S, Minutes);
  S += ':';
  TwoDigits(S, Seconds % 60);
  if (P == TStampPrecision::Hundredths) {
    S += '.';
    TwoDigits(S, Centis % 100);
  }
  S += ']';
  return S;
}

std::int32_t ShiftedCentis(const TStampTime& Stamp, std::int32_t Delta, TShiftCount& Count) {
  std::int64_t T = std::int64_t(Stamp.Centis) + Delta;
  // A time moved below zero is clamped to 00:00 and counted in Count.Floored.
  if (T < 0) {
    ++Count.Floored;
    return 0;
  }
  // The Seconds form rounds half up: 550 becomes (550 + 50) / 100 * 100 = 600.
  if (Stamp.Precision == TStampPrecision::Seconds) T = (T + 50) / 100 * 100;
  const std::int32_t Max = MaxStampCentis(Stamp.Precision);
  if (T > Max) {
    ++Count.Capped;
    return Max;
  }
  return std::int32_t(T);
}

TShiftCount ShiftLineStamps(std::string& Line, std::int32_t Delta, TStampPrecision Finest) {
  std::vector<TStampEdit> Edits;
  const TShiftCount Count = ShiftStamps(std::string_view(Line), 0, Line.size(), Delta, Finest, &Edits);
  // From the back, so a rewrite of another length leaves the positions before it.
  for (auto E = Edits.rbegin(); E != Edits.rend(); ++E) Line.replace(E->Pos, E->Length, E->Text);
  return Count;
}
