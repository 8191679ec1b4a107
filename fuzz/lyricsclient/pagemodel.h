// The scraping rules written the plain way: the page text is cut from the
// front with string copies, as the rules read. The library scans with
// positions instead; both must give the same results. Per-anchor rules
// (LinkText, IsSiteLink) and ValueOf are shared.
#pragma once

#include "lyricsclient/getlyrparse.h"
#include "support/strutil.h"

#include <algorithm>
#include <string>

namespace pagemodel {

using lyrics::TListState;

// Finds the first Close and, when Open is given, the first Open anywhere in Source; Result gets
// the text between them only when Open ends before Close. Whenever a Close exists, Source loses
// everything up to and including it, even if Result stays empty. E.g. Source "<TD x>a</TD>b" with
// "<TD" and "</TD>": PClose 7, POpen 0, Result " x>a", Source "b".
inline void CutBetween(std::string& Source, const std::string& Open, const std::string& Close, std::string& Result) {
  Result.clear();
  const std::size_t PClose = Source.find(Close);
  if (PClose == std::string::npos) return;
  if (!Open.empty()) {
    const std::size_t POpen = Source.find(Open);
    if (POpen == std::string::npos) return;
    if (POpen + Open.size() < PClose) Result = Source.substr(POpen + Open.size(), PClose - POpen - Open.size());
  } else {
    Result = Source.substr(0, PClose);
  }
  Source.erase(0, PClose + Close.size());
}

// While Span is positive, an earlier ROWSPAN cell still covers this row, so no cell is cut and
// Value keeps the earlier row's text.
inline void Column(std::string& CellText, std::string& Value, std::int32_t& Span) {
  if (Span > 0) {
    --Span;
    return;
  }
  std::string Cell, A, Link;
  CutBetween(CellText, "<TD", "</TD>", Cell);
  const std::size_t R = Cell.find("ROWSPAN=");
  if (R != std::string::npos) {
    const std::string Behind = Cell.substr(R + 8, 20);
    // The search for '>' starts at 1, so the first character after "ROWSPAN=" never ends the
    // number; if ValueOf reads 3, Span becomes 2 and the next two rows reuse Value.
    const std::size_t G = Behind.size() > 1 ? Behind.find('>', 1) : std::string::npos;
    if (G != std::string::npos) {
      const std::int32_t N = ValueOf(Behind.substr(0, G));
      if (N > 0) Span = N - 1;
    }
  }
  // Value is overwritten by LinkText even when the cell holds no anchor.
  CutBetween(Cell, std::string(lyrics::kAnchorOpen), "</A>", A);
  lyrics::LinkText(A, Value, Link);
}

// CellText is taken by value, so the cuts stay local. The artist and album columns come first,
// then the title cell; a four-field tab-joined line is kept only for a non-empty title with a site
// link.
inline void ParseTitleRow(std::string CellText, TListState& S) {
  Column(CellText, S.ArtistValue, S.ArtistSpan);
  Column(CellText, S.AlbumValue, S.AlbumSpan);
  std::string Cell, A, Title, Link;
  CutBetween(CellText, "<TD", "</TD>", Cell);
  CutBetween(Cell, std::string(lyrics::kAnchorOpen), "</A>", A);
  lyrics::LinkText(A, Title, Link);
  if (!Title.empty() && lyrics::IsSiteLink(Link))
    S.Results.push_back(S.ArtistValue + '\t' + S.AlbumValue + '\t' + Title + '\t' + Link);
}

// In an artist list each cell is one result of two fields.
inline void ParseArtistCell(std::string CellText, TListState& S) {
  std::string A, Name, Link;
  CutBetween(CellText, std::string(lyrics::kAnchorOpen), "</A>", A);
  lyrics::LinkText(A, Name, Link);
  if (!Name.empty() && lyrics::IsSiteLink(Link)) S.Results.push_back(Name + '\t' + Link);
}

// Each pass looks at the first table left in the text. A table holding "&page=" is navigation,
// which only raises LastPageNo; the first table without it holds the results. IsArtistList is only
// ever set here, never cleared, so it carries over when the same state is parsed again.
inline void ParsePage(std::string PageText, TListState& S) {
  std::string TableText;
  bool Found = false;
  for (;;) {
    S.ArtistSpan = S.AlbumSpan = 0;
    if (PageText.find(lyrics::kArtistListMarker) != std::string::npos) S.IsArtistList = true;
    const std::size_t TableStart = PageText.find("<TABLE");
    const std::size_t TableEnd = PageText.find("</TABLE");
    if (TableStart == std::string::npos || TableEnd == std::string::npos) break;
    // The text ends just past the '<' of the close tag; a close found before the open gives empty
    // text, which counts as the results table and then ends at the missing "</TR>".
    TableText = TableStart <= TableEnd ? PageText.substr(TableStart, TableEnd - TableStart + 1) : std::string();
    if (TableText.find("&page=") == std::string::npos) {
      Found = true;
      break;
    }
    std::string Nav = TableText;
    // Each find cuts Nav just past "&page=", so every occurrence is read once, and the max never
    // lowers a page number from an earlier page.
    for (std::size_t P; (P = Nav.find("&page=")) != std::string::npos;) {
      std::size_t E = P + 6;
      while (E < Nav.size() && Nav[E] >= '0' && Nav[E] <= '9') ++E;
      if (E > P + 6) S.LastPageNo = std::max(S.LastPageNo, ValueOf(Nav.substr(P + 6, E - P - 6)));
      Nav.erase(0, P + 6);
    }
    // Erasing past the start of the close tag means the next pass finds a later table, so the loop
    // ends.
    PageText.erase(0, TableEnd + 6);
  }
  if (!Found) return;
  PageText = TableText;
  // The table's first row is a header and is dropped.
  const std::size_t Head = PageText.find("</TR>");
  if (Head == std::string::npos) return;
  PageText.erase(0, Head + 5);
  const std::string Open = S.IsArtistList ? "<TD" : "<TR>";
  const std::string Close = S.IsArtistList ? "</TD>" : "</TR>";
  for (;;) {
    const std::size_t Start = PageText.find(Open);
    const std::size_t End = PageText.find(Close);
    const bool Both = Start != std::string::npos && End != std::string::npos;
    if (Both) {
      if (S.IsArtistList)
        ParseArtistCell(Start < End ? PageText.substr(Start, End + 5 - Start) : std::string(), S);
      else
        ParseTitleRow(Start < End ? PageText.substr(Start, End - Start) : std::string(), S);
    }
    // Cutting past Close keeps the loop moving; without a Close at most four characters are
    // dropped and the loop stops.
    PageText.erase(0, End != std::string::npos ? End + Close.size() : std::min<std::size_t>(4, PageText.size()));
    if (!Both) break;
  }
}

inline std::string ExtractLyrics(const std::string& PageText) {
  // A "\r\n" pair counts as one break, and a lone "\r" or "\n" as one each; starting with one
  // empty line, an empty page still gives one line.
  std::vector<std::string> Lines(1);
  for (std::size_t I = 0; I < PageText.size(); ++I) {
    const char C = PageText[I];
    if (C == '\r' || C == '\n') {
      if (C == '\r' && I + 1 < PageText.size() && PageText[I + 1] == '\n') ++I;
      Lines.emplace_back();
    } else {
      Lines.back() += C;
    }
  }
  std::string Lyrics;
  for (std::size_t K = 0; K < Lines.size(); ++K) {
    std::string L = ShortStr(Lines[K]);
    const std::size_t Len = L.size();
    // A line is kept only if it ends in "<BR>" and does not start with '<', unless it is exactly
    // "<BR>". The entities are dropped rather than decoded.
    if (Len < 4 || L.substr(Len - 4) != "<BR>" || (Len != 4 && L[0] == '<')) continue;
    ReplaceAll(L, "&gt;", "");
    ReplaceAll(L, "&lt;", "");
    ReplaceAll(L, "&nbsp;", "");
    // A bare "<BR>" line also takes in the line before it when that line is empty, or neither
    // starts with '<' nor ends with '>'; e.g. "x" then "<BR>" gives "x\r\n".
    if (L == "<BR>" && K > 0) {
      const std::string P = ShortStr(Lines[K - 1]);
      if (P.empty() || (P[0] != '<' && P.back() != '>')) Lyrics += P;
    }
    Lyrics += L.substr(0, L.size() - 4) + "\r\n";
  }
  return Lyrics;
}

}  // namespace pagemodel
