// What the editor remembers of the track file when it reads or saves it, so
// that a save can tell whether another program changed the file meanwhile.
// The two-second stamp alone misses a change within the same step, so the
// size and the modification time to the nanosecond count too.
#pragma once

#include "platform/posixfile.h"
#include "tags/tags.h"

#include <cstdint>
#include <string>

struct TFileState {
  std::int32_t Stamp = -1;  // GetFileStamp: -1 for a file that cannot be found
  // Device and inode (a file replaced under the same name is another file),
  // size and modification time to the nanosecond. The save checks it again
  // under the track's lock.
  TFileIdentity Id;

  // The state of the file Name now.
  static TFileState Of(const std::string& Name);
  bool Exists() const { return Stamp != -1; }
  friend bool operator==(const TFileState&, const TFileState&) = default;
};

// The first reason that forbids saving the track, as the error box says it;
// empty when the save may go on. Read is the state taken at the last load
// or save; LyricsLength counts the lyrics text with CR LF line breaks.
std::string SaveRefusal(const TFileState& Read, const std::string& Name, int LyricsLength);

// The lyrics and information boxes hold what one Lyrics3 field holds.
inline constexpr int kMaxLyricsLength = static_cast<int>(kLyrics3MaxField);
