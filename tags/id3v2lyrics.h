// Lyrics in the ID3v2 tag at a track's start: the USLT frame (plain text) and
// the SYLT frame (time-stamped lines), read and written with TagLib's frame
// classes. Only the tag at the file's start is read, never the audio; its size
// is checked against the file and a cap before anything else is read.
//
// Writing keeps every other frame byte for byte (pictures, ReplayGain, unknown
// frames) and the tag's version (2.3 or 2.4); a new tag is 2.3 with UTF-16
// text. The bytes are placed by the tag store's save (tags/frontsave.h): this
// library plans them. A tag that cannot be read completely is never rewritten.
//
// Text is UTF-8 throughout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/frontsave.h"

// The largest ID3v2 tag read (header, frames, padding): larger ones are refused.
inline constexpr int64_t kID3v2MaxTag = int64_t(16) << 20;
// The largest lyrics frames read; larger ones make the tag incomplete.
inline constexpr std::size_t kID3v2MaxUslt = std::size_t(4) << 20;
inline constexpr std::size_t kID3v2MaxSylt = std::size_t(1) << 20;
// Padding of a tag written anew, at least.
inline constexpr int64_t kID3v2MinPadding = 4096;

struct TUsltFrame {
  std::string Language;  // three characters as stored (bytes outside ASCII as "?")
  std::string Description;
  std::string Text;
  bool operator==(const TUsltFrame&) const = default;
};

struct TSyltEntry {
  uint32_t Time = 0;  // milliseconds (or MPEG frames, see TSyltFrame::Format)
  std::string Text;
  bool operator==(const TSyltEntry&) const = default;
};

struct TSyltFrame {
  std::string Language;
  std::string Description;
  int Format = 2;       // 1: times in MPEG frames, 2: in milliseconds
  int ContentType = 1;  // 1: lyrics
  std::vector<TSyltEntry> Entries;
  // Stamps in MPEG frames depend on the audio's frame length: not used.
  bool Usable() const { return Format == 2; }
  bool operator==(const TSyltFrame&) const = default;
};

struct TID3v2Lyrics {
  bool Present = false;   // the track starts with an ID3v2 tag ("ID3")
  int Version = 0;        // its major version: 2, 3 or 4
  int64_t Size = 0;       // bytes it takes at the start: header, frames, padding, footer
  bool Complete = false;  // every frame was read (no tag counts as complete)
  std::string Why;        // why not, in a few words
  std::vector<TUsltFrame> Uslt;
  std::vector<TSyltFrame> Sylt;
};

// The tag at the start of the open file Fd (FileSize bytes). Reads its 10-byte
// header and then, when its size fits the file and the cap, the rest of it.
// False only when reading fails (errno set).
bool ReadID3v2Lyrics(int Fd, int64_t FileSize, TID3v2Lyrics& Out);

// The same from a tag's bytes: Region holds the tag from its header on, and
// may run past the tag (only the declared size is read) or fall short of it
// (then it is incomplete).
TID3v2Lyrics ParseID3v2Lyrics(std::string_view Region);

// LRC lines as the frames hold them: USLT takes the lines as they are, one
// per line ("\n" between them); SYLT takes one entry per stamp ("[mm:ss]",
// "[mm:ss.x]", "[mm:ss.xx]" or "[mm:ss.xxx]" at the line's start, several
// allowed), the line's text after its stamps, in time order (lines of equal
// time in their order). A line without a stamp at its start has no entry.
std::string LrcToUsltText(const std::vector<std::string>& Lines);
std::vector<TSyltEntry> LrcToSyltEntries(const std::vector<std::string>& Lines);

// What a save writes into the ID3v2 tag.
struct TID3v2LyricsUpdate {
  std::vector<std::string> Lines;  // the lyrics as LRC lines
  bool Synced = true;              // also a SYLT frame, when a line has a stamp
};

// The tag with its lyrics frames replaced. One USLT (the last with an empty
// description, else the first) gives way to the new one, in its language
// (else "eng"), with an empty description; with no lyrics it becomes an empty
// USLT (a tag without a USLT gets none). Every SYLT of content type lyrics in
// that language with an empty description gives way to the new one (none is
// written without stamps). Every other frame is kept byte for byte, in its
// order, the new frames after them: a second save replaces exactly the frames
// the first one wrote. A tag whose frames of ours hold these lyrics already
// is returned as it is.
// Old is the track's tag (empty: none). The result fills OldSpace exactly when
// it fits (padding makes up the rest); else it has at least kID3v2MinPadding
// of padding and a size that differs from OldSpace by a multiple of 4096 (the
// audio after it stays block-aligned). False with Why when Old cannot be
// rewritten (incomplete, version 2.2), the lines are not UTF-8, or the new tag
// would be too large.
bool RenderID3v2Lyrics(std::string_view Old, int64_t OldSpace, const TID3v2LyricsUpdate& Update, std::string& Out,
                       std::string& Why);

// The save's builder: reads the track's tag under the save's lock and plans
// the new one (see TMP3TagWriteFile::SetFrontBuilder).
class TID3v2LyricsWriter : public TFrontTagBuilder {
 public:
  explicit TID3v2LyricsWriter(TID3v2LyricsUpdate Update) : FUpdate(std::move(Update)) {}
  void Plan(int Fd, int64_t FileSize, int64_t TailStart, TFrontPlan& Plan) override;

 private:
  TID3v2LyricsUpdate FUpdate;
};
