// The lyrics sources a search may ask, as the user's settings name them.
//
// A plain value: the editor keeps one in its settings record and passes it to
// the search command; a search works on its own copy, so it may run on any
// thread.
#pragma once

#include "lyricsclient/getlyrparse.h"

namespace lyrics {

struct TLyricsSources {
  TLyricsSite Site;  // the lyrics web site (settings key LyricsServer)

  bool operator==(const TLyricsSources&) const = default;
};

}  // namespace lyrics
