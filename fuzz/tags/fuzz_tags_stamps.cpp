// Time stamps read and moved in lyrics lines of any bytes: the first four
// bytes are the amount (hundredths, any sign), the rest one line. Every
// stamp keeps its length, lands within its form's times, and reads back as
// the time it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tags/stamptime.h"

namespace {

void Check(const std::string& Before, std::int32_t Delta, TStampPrecision Finest) {
  std::string Line = Before;
  const TShiftCount Count = ShiftLineStamps(Line, Delta, Finest);
  if (Line.size() != Before.size()) std::abort();
  if (Count.Moved < 0 || Count.Floored < 0 || Count.Capped < 0) std::abort();
  // Moved by nothing: untouched. Otherwise every stamp of the result is
  // within its form's times and written in its own form.
  if (Delta == 0 && (Line != Before || Count.Moved || Count.Floored || Count.Capped)) std::abort();
  std::size_t P = 0;
  while (Delta != 0 && P < Line.size()) {
    const TStampTime T = StampAt(std::string_view(Line), P, Finest);
    if (T.Length == 0) {
      ++P;
      continue;
    }
    if (T.Centis < 0 || T.Centis > MaxStampCentis(T.Precision)) std::abort();
    if (StampText(T.Centis, T.Precision).size() != T.Length) std::abort();
    P += T.Length;
  }
  // The UTF-16 reader finds the same stamps where the bytes are ASCII.
  std::u16string Wide(Before.size(), u'\0');
  for (std::size_t I = 0; I < Before.size(); ++I) Wide[I] = static_cast<unsigned char>(Before[I]);
  const TShiftCount Other = ShiftStamps(std::u16string_view(Wide), 0, Wide.size(), Delta, Finest, nullptr);
  if (Other.Moved != Count.Moved || Other.Floored != Count.Floored || Other.Capped != Count.Capped) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4 || Size > 4096) return 0;
  std::int32_t Delta = 0;
  std::memcpy(&Delta, Data, 4);
  const std::string Line(reinterpret_cast<const char*>(Data) + 4, Size - 4);
  Check(Line, Delta, TStampPrecision::Seconds);
  Check(Line, Delta, TStampPrecision::Hundredths);
  return 0;
}
