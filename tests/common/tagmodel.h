// A plain reading of the last bytes of a track file, written from the format
// description and nothing else: the ID3v1 tag, and before it a Lyrics3 tag
// (version 2.00 found by its size field, version 1 by a search for its start
// marker). The tag tests and the read fuzz target compare the real reader
// with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tags/tracktags.h"

namespace tagmodel {

// What the bytes hold at their end. The Lyrics3 part is read whether or not
// there is an ID3v1 tag, as the reader's ReadLyrics3 reads it.
struct TTail {
  bool HasID3 = false;
  std::array<uint8_t, 128> Id3Block{};  // the ID3v1 tag; zeros without one
  int Lyrics3Ver = 0;                   // the end marker's version, 0 without one
  bool Whole = false;                   // a Lyrics3 tag was found whole (ReadLyrics3's answer)
  bool FieldsBroken = false;            // version 2: start marker found, fields not whole
  int64_t AreaStart = -1;               // where the tag area starts (the file's size without one)
  TStrings Lyrics, Info, Images;
  std::string Author, ExtTitle, ExtArtist, ExtAlbum;  // long fields only when longer than 30
};

TTail ReadTail(std::string_view File);

// The track's tags as the editor loads them from those bytes: the Lyrics3
// tag only with an ID3v1 tag, and nothing at all without one.
TTrackTags TrackTagsOf(const TTail& Tail);

}  // namespace tagmodel
