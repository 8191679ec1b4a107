// The whole tag of one track as one plain value: read from a track in one
// call, saved to one in one call.
#pragma once

#include <cstdint>
#include <string>

#include "tags/tags.h"

struct TTrackTags {
  // ID3v1 fields; title, artist and album in their long form where the
  // Lyrics3 tag holds one (the long-field rule of ID3Title).
  std::string Title, Artist, Album, Year, Comment;
  uint8_t Genre = kNoGenre;
  std::string Author;  // lyrics author
  TStrings Lyrics, Info, Images;
  // Read: the Lyrics3 tag found (0 none, 1, 2). Saved: the version written,
  // 1 or 2; 0 writes the version the track has (2.00 when it has none).
  uint8_t Lyrics3Ver = 0;

  // What a read reports beside the fields; a save ignores them.
  bool HasID3 = false;                        // the track has an ID3v1 tag
  std::string ExtTitle, ExtArtist, ExtAlbum;  // the record's long fields after the read
  int64_t TagStart = -1;                      // where the tag area begins; -1 without an ID3v1 tag

  bool operator==(const TTrackTags&) const = default;
};

// Reads the tags of the track Tag names, as the editor loads a track: the
// ID3v1 tag and, only when there is one, the Lyrics3 tag. The file may be
// open (it stays open, with the snapshot it has) or closed (it is opened and
// closed again). False, with Tags empty, when the track has no ID3v1 tag or
// cannot be opened. The lists keep their strings' storage for the next read.
bool ReadTrackTags(TMP3TagFile& Tag, TTrackTags& Tags);

// Saves Tags as the tags of the track Tag names: the fields go into the
// record, then WriteLyrics3 writes them with the lists (its comment in
// tags/tags.h states what a save guarantees and how it fails). A field the
// record already holds with this value (read from this track) keeps its ID3v1
// bytes as they are; every field is stored when the record holds no ID3v1 tag
// (after naming the file, for one). The genre is always stored, so the track
// always gets an ID3v1 tag.
bool SaveTrackTags(TMP3TagWriteFile& Tag, const TTrackTags& Tags);
