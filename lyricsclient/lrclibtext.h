// LRCLIB's lyrics as the lyrics page holds them, and the lyrics page as
// LRCLIB takes them. Pure functions on UTF-8 text (no code page, no Qt).
//
// Into the page: the service's synced lyrics are line-level LRC,
// "[mm:ss.xx] text". The page's stamps are whole seconds "[mm:ss]", so each
// stamp is rounded to the nearest second (.50 up) after the record's
// "[offset:±ms]" tag, if any, is applied; the one blank the service puts
// after a line's stamps is dropped ("[00:04.70] Boats" becomes
// "[00:05]Boats"), and enhanced-LRC word stamps go as an LRC import drops
// them ("<00:05.10>", tags/lrctext.h); a stamp-only line stays one, except the record's last
// line when it is stamp-only (the service's end mark). Other tags ("[ar:...]")
// and empty lines are left out.
//
// Out of the page: the plain text is every line without its stamps; the
// synced text is one LRC line "[mm:ss.00] text" for each stamp of each
// stamped line, in time order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lyrics::lrclib {

using TLines = std::vector<std::string>;

// The lines of a text: a line ends at CR, LF or CR LF; a last line without an
// end counts when it is not empty.
TLines SplitLines(std::string_view Text);

// The record's synced lyrics as page lines (see above).
TLines SyncedToLines(std::string_view Synced);
// The record's plain lyrics as page lines: trailing blanks go, control
// characters become blanks, empty lines at the start and end go.
TLines PlainToLines(std::string_view Plain);

// What the lyrics box would hold: the lines joined by CR LF, counted in
// characters (a UTF-8 character counts one, as in a single-byte code page).
std::size_t PageLength(const TLines& Lines);

// The texts a publish sends for the page's lines.
struct TPublishTexts {
  std::string Plain;   // the lines without stamps, joined by "\n"
  std::string Synced;  // "[mm:ss.00] text" lines in time order, joined by "\n"
  bool AnyStamp = false;
};
TPublishTexts PublishTexts(const TLines& Lines);

}  // namespace lyrics::lrclib
