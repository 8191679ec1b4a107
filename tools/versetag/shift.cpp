// versetag shift: moves every time stamp of a track's lyrics by a number of
// seconds, through the same locked, checked save as set.
#include <cmath>

#include "tags/stamptime.h"
#include "tools/versetag/common.h"

namespace versetag {

int RunShift(const std::string& File, double Seconds, bool Sync, const Extras& Also) {
  const auto Delta = static_cast<std::int32_t>(std::lround(Seconds * 100));
  Track T;
  T.Load(File, true);
  TTrackTags Before;
  if (Also.Any()) {
    T.ReadFront();
    Before = T.Tags;
  }
  const TStrings BeforeUtf8 = T.Utf8Lyrics;
  TShiftCount All;
  for (auto& Line : T.Tags.Lyrics) {
    const TShiftCount C = ShiftLineStamps(Line, Delta);
    All.Moved += C.Moved;
    All.Floored += C.Floored;
    All.Capped += C.Capped;
  }
  // The same stamps in the UTF-8 lines the frames and the .lrc file get.
  for (auto& Line : T.Utf8Lyrics) ShiftLineStamps(Line, Delta);
  if (All.Floored > 0)
    Warn(std::to_string(All.Floored) + " time stamp(s) would have gone below 00:00 and are [00:00] now");
  if (All.Capped > 0)
    Warn(std::to_string(All.Capped) + " time stamp(s) would have gone past 99:59 and are [99:59] now");
  if (All.Moved == 0) {
    // Nothing to write: the track stays as it is, byte for byte.
    T.Tag.CloseFile();
    return 0;
  }
  SaveWithExtras(T, 0, Sync, Also, Before, BeforeUtf8);  // the tag keeps its Lyrics3 version
  return 0;
}

}  // namespace versetag
