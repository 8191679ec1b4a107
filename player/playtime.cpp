/*
 * Keeps the length and position labels. Show rebuilds the length text only when the length
 * changes, and Update reads both values from the player link first.
 */
#include "player/playtime.h"

#include "player/winamp.h"
#include "support/strutil.h"

std::string TimeDisplay(int32_t Seconds) { return ZeroPad(Seconds / 60, 2) + ":" + ZeroPad(Seconds % 60, 2); }

bool TPlayTimes::Show(int32_t LengthSec, int32_t PositionMs) {
  const bool NewLength = LengthSec != LastLen;
  if (NewLength) {
    LastLen = LengthSec;
    LenText = TimeDisplay(LengthSec);
  }
  // 61500 ms gives 61 s, shown as "01:01".
  LastPos = PositionMs / 1000;
  PosText = TimeDisplay(LastPos);
  return NewLength;
}

bool TPlayTimes::Update() {
  int32_t LengthSec = 0, PositionMs = 0;
  GetWinampTimes(LengthSec, PositionMs);
  return Show(LengthSec, PositionMs);
}
