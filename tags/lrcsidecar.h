// The `.lrc` file beside a track ("song.mp3" -> "song.lrc"), which players
// that know nothing of the tags load as the track's lyrics: its name, its
// text, reading it and writing it.
//
// Text is UTF-8 throughout. A write goes to a new hidden file in the same
// folder, is synced and renamed over the old one: a crash leaves the old file
// or the new one, and the hidden file of a write killed before its rename is
// removed by the next write. An existing file the program did not write last
// (its text is not what the track's previous lyrics render) is not replaced
// unless forced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/lrctext.h"

// The largest sidecar read; a larger one is not read (nor replaced unforced).
inline constexpr int64_t kLrcSidecarMaxBytes = int64_t(1) << 20;

// What a sidecar holds.
struct TLrcSidecar {
  std::string Title, Artist, Album;
  int64_t LengthMs = -1;           // the track's length; below 0: unknown
  std::vector<std::string> Lines;  // the lyrics as LRC lines ("[mm:ss]text", "[mm:ss.xx]text", text)
  bool operator==(const TLrcSidecar&) const = default;
};

// The sidecar's name for the track at TrackPath: same folder, the name's
// extension (when it has one) replaced by ".lrc". Empty for an empty path or
// one ending in "/".
std::string LrcSidecarName(std::string_view TrackPath);

// The existing sidecar of the track: LrcSidecarName when that names a file,
// else a file in the same folder whose name differs from it only in the case
// of the extension ("song.LRC", "song.Lrc"; the first in byte order). Empty
// when there is none. Only names are compared: the file may be anything.
std::string FindLrcSidecar(std::string_view TrackPath);

// The sidecar's text: "[ti:]", "[ar:]", "[al:]" for the fields that are not
// empty (their line ends and "]" made blanks), "[length: m:ss]" when the length
// is known (to the nearest second), then one line per stamp, "[mm:ss.xx]text",
// in time order (lines of one time in their order). A line with several
// leading stamps gives one line per stamp; a line without a stamp takes the
// time of the line before it (the start for the first). Leading stamps read
// are "[mm:ss]" and "[mm:ss.x]" to "[mm:ss.xxx]" (thousandths cut to
// hundredths). Lines end in CR LF; no lyrics give the tags alone.
std::string RenderLrcSidecar(const TLrcSidecar& Sidecar);

// Reads the sidecar file Name: a regular file (not followed when it is a
// symbolic link, not waited for when it is a FIFO), at most
// kLrcSidecarMaxBytes. A UTF-8 byte-order mark is dropped. False with Why
// when it cannot be read.
bool ReadLrcSidecarFile(const std::string& Name, std::string& Text, std::string& Why);

// The track's sidecar (FindLrcSidecar) read and parsed with ParseLRC. Name
// receives its name (empty when there is none). False with Why when there is
// none or it cannot be read.
bool ReadLrcSidecar(std::string_view TrackPath, TLRCText& Out, std::string& Name, std::string& Why,
                    const TLRCParseOptions& Options = {});

enum class TLrcWriteResult {
  Written,    // the new text was written
  Unchanged,  // the file holds the new text already
  Foreign,    // the file holds another text, not ours: left as it is (force replaces it)
  Failed,     // nothing written (Why says why)
};

// Removes what writes of the track's sidecar killed midway left beside it
// (hidden files no running write holds).
void RemoveLrcSidecarLeftovers(std::string_view TrackPath);

// What WriteLrcSidecar would do now, without writing: Written when it would
// write, else its result. Lets a caller refuse before it changes anything else.
TLrcWriteResult JudgeLrcSidecar(std::string_view TrackPath, const std::string& Text,
                                const std::vector<std::string>& Ours, bool Force, std::string& Name, std::string& Why);

// Writes Text as the track's sidecar: over FindLrcSidecar's file, else as
// LrcSidecarName. An existing file is replaced only when it holds one of Ours
// (what the track's previous lyrics render) or Force is set; one that is not
// a regular file, or cannot be read, is Failed even when forced. The new file
// keeps the old one's permissions. Name receives the sidecar's name.
TLrcWriteResult WriteLrcSidecar(std::string_view TrackPath, const std::string& Text,
                                const std::vector<std::string>& Ours, bool Force, std::string& Name, std::string& Why);
