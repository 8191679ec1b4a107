// The lyrics sources a search may ask, as the user's settings name them.
//
// A plain value: the editor keeps one in its settings record and passes it to
// the search command; a search works on its own copy, so it may run on any
// thread.
#pragma once

#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/lrclibparse.h"

#include <utility>

namespace lyrics {

enum class TLyricsSource { Lrclib, Site };

struct TLyricsSources {
  TLyricsSources() = default;
  explicit TLyricsSources(TLyricsSite Only) : Site(std::move(Only)) {}

  TLyricsSite Site;                             // the lyrics web site (settings key LyricsServer)
  lrclib::TServer Lrclib;                       // the LRCLIB service (settings key LrclibServer)
  TLyricsSource Start = TLyricsSource::Lrclib;  // where F12 starts (settings key LyricsSource)

  // The site is named (a value other than the built-in one that never resolves).
  bool HasSite() const { return Site.Base != kDefaultLyricsServerBase; }
  // Where a search starts: the site only when it is named.
  TLyricsSource StartSource() const {
    return Start == TLyricsSource::Site && HasSite() ? TLyricsSource::Site : TLyricsSource::Lrclib;
  }
  bool operator==(const TLyricsSources&) const = default;
};

}  // namespace lyrics
