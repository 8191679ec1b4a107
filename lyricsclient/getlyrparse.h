// The lyrics web site's query and the scraping of its pages.
//
// Everything here is a pure function of its text arguments (no network, no
// Qt), so tests and the fuzzer feed stored pages. Page text is taken as the
// site sent it: bytes in the ANSI code page, matched against exact,
// case-sensitive markers. Results are code-page strings as well.
//
// Result lines hold fields separated by one TAB:
//   title line   artist, album, title, link
//   artist line  artist name, link
// A link is a path on the site ("/lyrics/123"), appended to the site's base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyrics {

// ---- The site.

// Build-time default: a reserved name that never resolves, so nothing is sent
// anywhere until the user names a server.
inline constexpr const char* kDefaultLyricsServerBase = "http://lyrics.invalid";

// Where the lyrics site is. A plain value: whoever searches holds a copy
// (nothing in the process remembers a site).
struct TLyricsSite {
  // "http://" or "https://" + host (optionally a path), no trailing "/", as
  // LyricsSiteOf makes it.
  std::string Base = kDefaultLyricsServerBase;

  // "lyrics.example.com" of "http://lyrics.example.com/x": what the search
  // dialog's caption names.
  std::string Host() const;
  bool operator==(const TLyricsSite&) const = default;
};

// The site a settings value names: blanks around it and trailing "/" are
// dropped and a bare host gets "http://". Empty gives the default site.
// Nothing for a value that is not an http or https address.
std::optional<TLyricsSite> LyricsSiteOf(std::string_view Value);

// ---- Query.

// Trimmed, spaces as "+", every byte outside letters, digits and -._~!$'()*,/:;@
// percent-encoded (so "&", "=", "?", "#", "%" and "+" cannot break the query).
// The text is cut to 255 characters first.
std::string EncodeQueryField(std::string_view Text);
// Site.Base + "/query/normal?" + artist=, album=, song= (each left out when
// empty after trimming), joined by "&".
std::string BuildQueryUrl(const TLyricsSite& Site, std::string_view Title, std::string_view Artist,
                          std::string_view Album);

// ---- Scraping.

// The anchor marker: <A HREF=" (the link text ends at "</A>").
inline constexpr std::string_view kAnchorOpen = "<A HREF=\"";
inline constexpr std::string_view kAnchorClose = "</A>";
// A page holding this is a list of artists rather than of titles.
inline constexpr std::string_view kArtistListMarker = "lick on an artist to";

// Marker cut over a view: Result := the text between the first Open and the
// first Close of Source (empty when Open lies behind Close); Source loses
// everything up to and including that Close. When Close, or a non-empty Open,
// is missing, Result is empty and Source stays as it is.
std::string_view CutBetween(std::string_view& Source, std::string_view Open, std::string_view Close);

// Value and link of an anchor's text A (what lies between the anchor marker
// and "</A>", e.g. /x">Blue Sky): the link is the HREF value up to its closing
// quote; the value is the text behind the ">" that ends the opening tag, cut
// to 255 characters and trimmed, control characters made blanks (a TAB would
// split a result line). Without a ">" the value is all of A and the link is
// empty.
void LinkText(std::string_view A, std::string& Value, std::string& Link);

// True for a path on the site: it starts with one "/" (not "//") and holds no
// "@", "\", blank or control character. Anything else could name another host
// once appended to the base.
bool IsSiteLink(std::string_view Link);

// Splits a result line at its TABs; empty fields keep their place.
std::vector<std::string> SplitResultLine(std::string_view Line);

// State of one result list across its pages.
struct TListState {
  bool IsArtistList = false;    // some page contained kArtistListMarker
  std::int32_t LastPageNo = 1;  // highest page number the navigation named
  // Column values carried over to following rows, and the rows still to come
  // without a cell of that column (ROWSPAN).
  std::string ArtistValue, AlbumValue;
  std::int32_t ArtistSpan = 0, AlbumSpan = 0;
  std::vector<std::string> Results;
};

// One table row without its "</TR>": artist, album and title cells; adds a
// title line when the title has a value and a site link.
void ParseTitleRow(std::string_view Row, TListState& State);
// One cell "<TD ...</TD>" of an artist list; adds an artist line when the
// anchor has a name and a site link.
void ParseArtistCell(std::string_view Cell, TListState& State);
// One result page: navigation tables raise LastPageNo, the first other table
// is the result table and adds its rows (title rows, or artist cells when the
// list is an artist list). Time is linear in the page's size.
void ParsePage(std::string_view PageText, TListState& State);

// The lyrics of a lyrics page: the lines ending in "<BR>" that do not start
// with a tag, "&gt;", "&lt;" and "&nbsp;" removed, each ended by CR LF.
std::string ExtractLyrics(std::string_view PageText);

}  // namespace lyrics
