// The length of an MP3 track, from its first frame header (and the Xing, Info
// or VBRI header in that frame when there is one) or, without such a header,
// estimated from the bitrate and the size of the audio. The audio itself is
// not read: TagLib's MPEG properties look at the first frame and find the
// last, through a stream that lets them read a bounded number of bytes.
#pragma once

#include <cstdint>
#include <string>

struct TTrackLength {
  int64_t Ms = 0;      // the length in milliseconds
  int Bitrate = 0;     // kbit/s (the average one for a Xing/VBRI header)
  int SampleRate = 0;  // Hz
  int Channels = 0;
  bool Exact = false;  // from a Xing/Info/VBRI header's frame count
};

// Bytes the length may read at most (a first frame found within them).
inline constexpr int64_t kTrackLengthReadCap = int64_t(1) << 20;

// The length of the audio in [AudioStart, AudioEnd) of the open file Fd (the
// bytes between the ID3v2 tag at the start and the tag area at the end).
// False when no MPEG audio frame is found there.
bool MP3TrackLength(int Fd, int64_t AudioStart, int64_t AudioEnd, TTrackLength& Out);

// The same for the track at Path: the audio lies after its ID3v2 tag and
// before its Lyrics3 and ID3v1 tags.
bool MP3TrackLength(const std::string& Path, TTrackLength& Out);
