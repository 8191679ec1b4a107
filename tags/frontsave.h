// What a save writes at a track's start along with the tag area at its end.
//
// The tag store knows nothing of the tag at the start (an ID3v2 tag): a
// builder reads it and plans its replacement, under the save's lock, and the
// save places the bytes:
//  - a new front of the old one's size is written in place, through the same
//    journal as the tag area (only the bytes that differ);
//  - any other size writes the whole track anew beside itself and renames it
//    over the old one (see platform/trackcopy.h).
#pragma once

#include <cstdint>
#include <string>

struct TFrontPlan {
  int64_t OldSize = 0;   // bytes at the start the new front replaces (0: the track has none)
  std::string OldBytes;  // those bytes as read
  std::string NewBytes;  // the new front (empty with OldSize 0: nothing to write at the start)
  std::string Refusal;   // not empty: the front must not be written, and why
};

class TFrontTagBuilder {
 public:
  virtual ~TFrontTagBuilder() = default;
  // Plans the new front of the track open as Fd (FileSize bytes, its tag area
  // at the end starting at TailStart). Called with the track locked; reads as
  // little as it needs. A plan whose old front reaches past TailStart is refused.
  virtual void Plan(int Fd, int64_t FileSize, int64_t TailStart, TFrontPlan& Plan) = 0;
};
