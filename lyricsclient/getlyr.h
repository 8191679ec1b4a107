// The lyrics search: the query's result pages, the choice of an artist and a
// title, and the chosen title's lyrics page.
//
// It runs on the calling thread over the internet layer (wininet.h) and
// scrapes with getlyrparse.h. What it needs of its dialog (status line, the
// Artist box, the pickers, the message boxes) comes through TSearchHost, so
// the whole flow runs in tests without widgets, and the dialog runs it on a
// worker thread (hostbridge.h carries the host's calls to the GUI thread).
//
// A failed request is told in one line (where and what: "Cannot connect to
// lyrics.example.net: connection timed out"); "No Titles Found !" means the
// site answered and listed nothing. A cancelled search tells nothing more.
#pragma once

#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/http.h"

#include <chrono>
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
  SearchCancelled = 3,     // the search was cancelled: nothing to take
};

inline constexpr const char* kAgentName = "versedit";
inline constexpr const char* kNoTitlesFound = "No Titles Found !";
// A list reads at most this many result pages, a page at most this many bytes.
inline constexpr std::int32_t kMaxListPages = 50;
inline constexpr std::size_t kMaxPageBytes = 4 * 1024 * 1024;
// Reads ask for at most kReadSize bytes into a buffer of kReadSize + 1.
inline constexpr std::uint32_t kReadSize = 1459;
// The network time one whole search may take.
inline constexpr std::chrono::milliseconds kSearchBudget{5 * 60 * 1000};
// What the lyrics box takes; longer lyrics are cut at a line's end.
inline constexpr std::size_t kMaxLyricsText = 99999;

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
  // A warning message box with OK.
  virtual void ShowWarning(const std::string& Text) = 0;
};

// What a search leaves behind (set only by a search that chose a title).
struct TSearchResult {
  std::string LyricsText;                           // every line ended by CR LF; empty when none
  std::string FoundTitle, FoundArtist, FoundAlbum;  // at most 255 characters each
};

struct TSearchControl {
  TCancel* Cancel = nullptr;  // stops the search from another thread
  std::chrono::milliseconds Budget = kSearchBudget;
};

// Runs the whole search for QueryUrl (BuildQueryUrl of Site); the links of
// its pages are paths on Site. Returns the outcome; once Control's token is
// cancelled, the request in flight stops, the host is asked nothing more and
// the outcome is SearchCancelled.
std::uint8_t GetLyricsFromServer(TSearchHost& Host, const TLyricsSite& Site, const std::string& QueryUrl,
                                 TSearchResult& Result, const TSearchControl& Control = {});

// Lyrics longer than kMaxLyricsText cut after their last whole line that fits.
std::string CutLyrics(const std::string& Lyrics);

}  // namespace lyrics
