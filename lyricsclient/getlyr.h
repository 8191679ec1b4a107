// The lyrics search: the query's result pages, the choice of an artist and a
// title, and the chosen title's lyrics page.
//
// It runs on the calling thread over the internet layer (wininet.h) and
// scrapes with getlyrparse.h. What it needs of its dialog (status line, the
// Artist box, the pickers, the error box) comes through TSearchHost, so the
// whole flow runs in tests without widgets.
#pragma once

#include "lyricsclient/getlyrparse.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lyrics {

// Outcome of GetLyricsFromServer.
enum : std::uint8_t {
  SearchNoConnection = 0,  // no internet library, or no session: use the browser
  SearchDone = 1,          // a title was chosen and its page asked for (lyrics may be empty)
  SearchNoTitle = 2,       // nothing found, or a picker was cancelled
};

inline constexpr const char* kAgentName = "versedit";
inline constexpr const char* kNoTitlesFound = "No Titles Found !";
// A list reads at most this many result pages, a page at most this many bytes.
inline constexpr std::int32_t kMaxListPages = 50;
inline constexpr std::size_t kMaxPageBytes = 4 * 1024 * 1024;
// Reads ask for at most kReadSize bytes into a buffer of kReadSize + 1.
inline constexpr std::uint32_t kReadSize = 1459;

// The dialog's side of a search. Texts are code-page strings.
class TSearchHost {
 public:
  virtual ~TSearchHost() = default;
  // Writes the status line and shows it at once.
  virtual void ShowStatus(const std::string& Text) = 0;
  // Puts the chosen artist's name into the Artist box.
  virtual void ShowArtist(const std::string& Artist) = 0;
  // Pickers over result lines: the chosen line, or empty when cancelled.
  virtual std::string SelectArtist(const std::vector<std::string>& Lines) = 0;
  virtual std::string SelectTitle(const std::vector<std::string>& Lines) = 0;
  // An error message box with OK.
  virtual void ShowError(const std::string& Text) = 0;
};

// What a search leaves behind (set only by a search that chose a title).
struct TSearchResult {
  std::string LyricsText;  // every line ended by CR LF; empty when none
  std::string FoundTitle, FoundArtist, FoundAlbum;  // at most 255 characters each
};

// Runs the whole search for QueryUrl (BuildQueryUrl of Site); the links of
// its pages are paths on Site. Returns the outcome.
std::uint8_t GetLyricsFromServer(TSearchHost& Host, const TLyricsSite& Site, const std::string& QueryUrl,
                                 TSearchResult& Result);

}  // namespace lyrics
