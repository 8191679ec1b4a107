// The play length and position as the editor shows them: "mm:ss", whole
// seconds, minutes of 100 or more with three digits ("127:07").
#pragma once

#include <cstdint>
#include <string>

// Minutes = Seconds div 60 and seconds = Seconds mod 60 (both truncated toward
// zero), each with at least two digits: 61 -> "01:01", -1 -> "00:-1".
std::string TimeDisplay(int32_t Seconds);

// The length and position labels between timer ticks.
struct TPlayTimes {
  int32_t LastLen = 0;  // the length, in seconds, LenText shows
  int32_t LastPos = 0;  // the position, in seconds, PosText shows
  std::string LenText = "00:00";
  std::string PosText = "00:00";

  // Takes the player's values (GetWinampTimes: both 0 without a player).
  // LenText is rewritten only when the length changed: returns true then.
  bool Show(int32_t LengthSec, int32_t PositionMs);
  // Asks the player, then Show.
  bool Update();
};
