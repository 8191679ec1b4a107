// The lyrics web site's query and the scraping of its pages.
//
// The pages are scanned with positions that only move forward; every marker
// search remembers where it found its marker, so a page costs time linear in
// its size however its markers are arranged.
#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/urlencode.h"

#include "support/strutil.h"

#include <algorithm>

namespace lyrics {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// First occurrence of a marker at or after a position that never decreases.
class TFinder {
 public:
  TFinder(std::string_view Text, std::string_view Marker) : FText(Text), FMarker(Marker) {}
  std::size_t Next(std::size_t From) {
    if (!FValid || FFound < From) {
      FFound = FText.find(FMarker, From);
      FValid = true;
    }
    return FFound;
  }

 private:
  std::string_view FText, FMarker;
  std::size_t FFound = npos;
  bool FValid = false;
};

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

bool IsControl(char C) {
  const auto U = static_cast<unsigned char>(C);
  return U < 32 || U == 127;
}

// Navigation table: every "&page=" followed by digits names a page.
void ReadNavigation(std::string_view Table, TListState& State) {
  constexpr std::string_view kPage = "&page=";
  for (std::size_t P = Table.find(kPage); P != npos; P = Table.find(kPage, P + kPage.size())) {
    std::size_t End = P + kPage.size();
    while (End < Table.size() && IsDigit(Table[End])) ++End;
    if (End == P + kPage.size()) continue;
    const std::int32_t N = ValueOf(Table.substr(P + kPage.size(), End - P - kPage.size()));
    State.LastPageNo = std::max(State.LastPageNo, N);
  }
}

// Rows (or artist cells) of the result table, after its heading row.
void ParseResultTable(std::string_view Table, TListState& State) {
  const std::size_t Heading = Table.find("</TR>");
  if (Heading == npos) return;
  std::size_t Pos = Heading + 5;
  const std::string_view Open = State.IsArtistList ? "<TD" : "<TR>";
  const std::string_view Close = State.IsArtistList ? "</TD>" : "</TR>";
  TFinder OpenAt(Table, Open), CloseAt(Table, Close);
  for (;;) {
    const std::size_t Start = OpenAt.Next(Pos);
    const std::size_t End = CloseAt.Next(Pos);
    const bool Both = Start != npos && End != npos;
    if (Both) {
      if (State.IsArtistList)  // the cell with its "</TD>"
        ParseArtistCell(Start < End ? Table.substr(Start, End + Close.size() - Start) : std::string_view{}, State);
      else  // the row without its "</TR>"
        ParseTitleRow(Start < End ? Table.substr(Start, End - Start) : std::string_view{}, State);
    }
    Pos = End != npos ? End + Close.size() : std::min(Pos + 4, Table.size());
    if (!Both) break;
  }
}

// One column of a title row that may span rows: a new cell when no span is
// left, else the carried value.
void ParseSpanColumn(std::string_view& Row, std::string& Value, std::int32_t& Span) {
  if (Span > 0) {
    --Span;
    return;
  }
  std::string_view Cell = CutBetween(Row, "<TD", "</TD>");
  constexpr std::string_view kRowSpan = "ROWSPAN=";
  if (const std::size_t R = Cell.find(kRowSpan); R != npos) {
    const std::string_view Behind = Cell.substr(R + kRowSpan.size(), 20);
    if (const std::size_t G = Behind.find('>', 1); G != npos) {
      const std::int32_t N = ValueOf(Behind.substr(0, G));
      if (N > 0) Span = N - 1;
    }
  }
  std::string Link;
  LinkText(CutBetween(Cell, kAnchorOpen, kAnchorClose), Value, Link);
}

}  // namespace

// ---- The site.

std::optional<TLyricsSite> LyricsSiteOf(std::string_view Value) {
  while (!Value.empty() && static_cast<unsigned char>(Value.front()) <= 32) Value.remove_prefix(1);
  while (!Value.empty() && static_cast<unsigned char>(Value.back()) <= 32) Value.remove_suffix(1);
  if (Value.empty()) return TLyricsSite{};
  for (char C : Value)
    if (IsControl(C) || C == ' ' || C == '?' || C == '#' || C == '\\') return std::nullopt;
  std::string Scheme = "http://";
  if (const std::size_t Sep = Value.find("://"); Sep != npos) {
    const std::string Name = UpperStr(Value.substr(0, Sep));
    if (Name != "HTTP" && Name != "HTTPS") return std::nullopt;
    Scheme = Value.substr(0, Sep + 3);
    Value.remove_prefix(Sep + 3);
  }
  while (!Value.empty() && Value.back() == '/') Value.remove_suffix(1);
  if (Value.empty() || Value.front() == '/') return std::nullopt;  // no host
  return TLyricsSite{Scheme + std::string(Value)};
}

std::string TLyricsSite::Host() const {
  const std::size_t Sep = Base.find("://");
  const std::size_t From = Sep == npos ? 0 : Sep + 3;
  const std::size_t Slash = Base.find('/', From);
  return Base.substr(From, Slash == npos ? npos : Slash - From);
}

// ---- Query.

std::string EncodeQueryField(std::string_view Text) {
  return PercentEncode(TrimStr(ShortStr(Text)), "-._~!$'()*,/:;@", true);
}

std::string BuildQueryUrl(const TLyricsSite& Site, std::string_view Title, std::string_view Artist,
                          std::string_view Album) {
  std::string Url = Site.Base + "/query/normal?";
  bool Any = false;
  const std::pair<std::string_view, std::string_view> Fields[] = {
      {"artist=", Artist}, {"album=", Album}, {"song=", Title}};
  for (const auto& [Key, Text] : Fields) {
    if (TrimStr(ShortStr(Text)).empty()) continue;
    if (Any) Url += '&';
    Url += Key;
    Url += EncodeQueryField(Text);
    Any = true;
  }
  return Url;
}

// ---- Scraping.

std::string_view CutBetween(std::string_view& Source, std::string_view Open, std::string_view Close) {
  const std::size_t PClose = Source.find(Close);
  if (PClose == npos) return {};
  std::string_view Result;
  if (!Open.empty()) {
    const std::size_t POpen = Source.find(Open);
    if (POpen == npos) return {};
    if (POpen + Open.size() < PClose) Result = Source.substr(POpen + Open.size(), PClose - POpen - Open.size());
  } else {
    Result = Source.substr(0, PClose);
  }
  Source.remove_prefix(PClose + Close.size());
  return Result;
}

void LinkText(std::string_view A, std::string& Value, std::string& Link) {
  // The opening tag ends at the first ">" behind the quote that closes the
  // HREF value; an anchor with no text there has an empty value.
  const std::size_t Quote = A.find('"');
  const std::size_t Close = A.find('>', Quote == npos ? 0 : Quote);
  std::string V = ShortStr(Close == npos ? A : A.substr(Close + 1));
  std::replace_if(V.begin(), V.end(), IsControl, ' ');
  Value = TrimStr(V);
  Link = Quote != npos && Close != npos ? std::string(A.substr(0, Quote)) : std::string();
}

bool IsSiteLink(std::string_view Link) {
  if (Link.size() < 2 || Link[0] != '/' || Link[1] == '/') return Link == "/";
  return std::none_of(Link.begin(), Link.end(),
                      [](char C) { return IsControl(C) || C == ' ' || C == '@' || C == '\\'; });
}

std::vector<std::string> SplitResultLine(std::string_view Line) {
  std::vector<std::string> Fields;
  for (;;) {
    const std::size_t Tab = Line.find('\t');
    Fields.emplace_back(Line.substr(0, Tab));
    if (Tab == npos) return Fields;
    Line.remove_prefix(Tab + 1);
  }
}

void ParseTitleRow(std::string_view Row, TListState& State) {
  ParseSpanColumn(Row, State.ArtistValue, State.ArtistSpan);
  ParseSpanColumn(Row, State.AlbumValue, State.AlbumSpan);
  std::string_view Cell = CutBetween(Row, "<TD", "</TD>");
  std::string Title, Link;
  LinkText(CutBetween(Cell, kAnchorOpen, kAnchorClose), Title, Link);
  if (Title.empty() || !IsSiteLink(Link)) return;
  State.Results.push_back(State.ArtistValue + '\t' + State.AlbumValue + '\t' + Title + '\t' + Link);
}

void ParseArtistCell(std::string_view Cell, TListState& State) {
  std::string Name, Link;
  LinkText(CutBetween(Cell, kAnchorOpen, kAnchorClose), Name, Link);
  if (Name.empty() || !IsSiteLink(Link)) return;
  State.Results.push_back(Name + '\t' + Link);
}

void ParsePage(std::string_view PageText, TListState& State) {
  if (PageText.find(kArtistListMarker) != npos) State.IsArtistList = true;
  TFinder TableOpen(PageText, "<TABLE"), TableClose(PageText, "</TABLE");
  std::size_t Pos = 0;
  for (;;) {
    State.ArtistSpan = 0;
    State.AlbumSpan = 0;
    const std::size_t Start = TableOpen.Next(Pos);
    const std::size_t End = TableClose.Next(Pos);
    // Without both markers there is no result table on this page.
    if (Start == npos || End == npos) return;
    // From "<TABLE" through the "<" of "</TABLE".
    const std::string_view Table = Start <= End ? PageText.substr(Start, End - Start + 1) : std::string_view{};
    if (Table.find("&page=") == npos) {
      ParseResultTable(Table, State);
      return;
    }
    ReadNavigation(Table, State);
    Pos = End + 6;  // the rest starts at the last letter of "</TABLE"
  }
}

std::string ExtractLyrics(std::string_view PageText) {
  std::string Lyrics;
  Lyrics.reserve(PageText.size());
  std::string_view Previous;
  std::size_t Pos = 0;
  for (std::size_t K = 0;; ++K) {
    std::size_t End = PageText.find_first_of("\r\n", Pos);
    if (End == npos) End = PageText.size();
    const std::string_view Line = PageText.substr(Pos, End - Pos);
    std::string L = ShortStr(Line);
    const bool EndsInBreak = L.size() >= 4 && L.compare(L.size() - 4, 4, "<BR>") == 0;
    if (EndsInBreak && (L.size() == 4 || L[0] != '<')) {
      ReplaceAll(L, "&gt;", "");
      ReplaceAll(L, "&lt;", "");
      ReplaceAll(L, "&nbsp;", "");
      // A bare "<BR>" completes a text line whose break stood on its own line.
      if (L == "<BR>" && K > 0) {
        const std::string P = ShortStr(Previous);
        if (P.empty() || (P.front() != '<' && P.back() != '>')) Lyrics += P;
      }
      Lyrics.append(L, 0, L.size() - 4);
      Lyrics += "\r\n";
    }
    Previous = Line;
    if (End == PageText.size()) break;
    Pos = End + (PageText[End] == '\r' && End + 1 < PageText.size() && PageText[End + 1] == '\n' ? 2 : 1);
  }
  return Lyrics;
}

}  // namespace lyrics
