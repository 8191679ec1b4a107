// LRC text: parsing it into lyrics, information, artist and title, and
// rendering those as LRC text. Pure functions on bytes: no files, no character
// conversion. Any text whose line ends, brackets, colons, dots and digits are
// ASCII bytes works alike (the ANSI code page or UTF-8); a UTF-8 byte-order
// mark is not looked for (decoding is the caller's).
//
// Line kinds, as a line's first bytes tell them:
//   "[mm:ss]..."       a lyrics line, its stamps first
//   "[ar:...]"         the artist (tag names in any case)
//   "[ti:...]"         the title
//   "[offset:+N]"      N milliseconds (a sign optional; positive: the lines
//                      are shown earlier) taken from every stamp of every
//                      lyrics line, at least 00:00 and at most 99:59; the
//                      first readable one counts, anywhere in the text
//   other "[..."       another LRC tag: skipped
//   anything else      an information line
//   empty              skipped
#pragma once

#include <string>
#include <string_view>

#include "tags/tags.h"

// What an LRC text holds, and what a rendering writes.
struct TLRCText {
  // Parsed: the value of the first "[ar:" / "[ti:" tag (up to its first "]")
  // that holds more than blanks and control characters; empty when none does.
  std::string Artist, Title;
  TStrings Info;    // information lines, as they are
  TStrings Lyrics;  // lyrics lines; leading stamps in the form the options ask for
  // Parsed: the enhanced-LRC word stamps ("<mm:ss.xx>") taken out of the lyrics.
  std::size_t WordStamps = 0;
  bool operator==(const TLRCText&) const = default;
};

// How a leading stamp with a fraction of a second ("[mm:ss.x]" with one to
// three digits) becomes a stamp "[mm:ss]".
enum class TStampFraction {
  Cut,    // the fraction is dropped: "[00:04.70]" -> "[00:04]"
  Round,  // to the nearest second, a half up: "[00:04.50]" -> "[00:05]", "[00:59.5]" -> "[01:00]";
          // seconds beyond 59 (no real time) and "[99:59]" are cut instead
};

// The parse's choices; the defaults are the import of LRC files.
struct TLRCParseOptions {
  TStampFraction Fraction = TStampFraction::Cut;
};

// The lines of a text: a line ends at CR, LF or CR LF (LF CR is two ends); a
// last line without an end counts when it is not empty.
TStrings SplitTextLines(std::string_view Text);

// Parses an LRC text (see the line kinds above). Leading stamps with a
// fraction become "[mm:ss]"; with an offset every "[mm:ss]" stamp of a lyrics
// line moves too (leading ones from their fraction). Word stamps go (see
// RemoveWordStamps); the rest of every line stays as it is.
TLRCText ParseLRC(std::string_view Text, const TLRCParseOptions& Options = {});

// The milliseconds of an "[offset:+250]" line (any case, blanks around the
// number); false when Line is no readable offset.
bool LrcOffsetOf(std::string_view Line, std::int64_t& Ms);

// Takes the enhanced-LRC word stamps ("<m:ss>" .. "<mmm:ss.xxx>") out of
// Line from From on, each with the blanks it leaves over: those after it when
// a blank or From is in front of it, those around it at the line's end, none
// between two words ("a<00:01.00>b" -> "ab"). Returns how many went.
std::size_t RemoveWordStamps(std::string& Line, std::size_t From = 0);

// Renders an LRC text (never an "[offset:]": the stamps hold it), every line ended by CR LF: "[ar:artist]" and
// "[ti:title]" when not empty, the information lines without the "[" they
// start with (so they do not read back as tags; empty ones stay), then the
// lyrics lines. In each lyrics line every stamp behind the words moves to the
// end of the leading stamps (each in front of those moved before it); the
// line is cut to 255 bytes and trimmed; an empty one is left out, one
// without a stamp gets "[00:00]".
std::string RenderLRC(const TLRCText& Text);
