// The site's query and the scraping of its pages, fed with stored text.
#include "lyricsclient/getlyrparse.h"
#include "common/testpages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lyrics;

namespace {

using TLines = std::vector<std::string>;

// ---- Query.

struct TEncodeRow {
  // One row for EncodeQueryField: a name for the test, the input and the expected encoding.
  const char* Name;
  std::string Text;
  std::string Encoded;
};
// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const TEncodeRow& R, std::ostream* Os) { *Os << R.Name; }

class EncodeQueryFieldRows : public ::testing::TestWithParam<TEncodeRow> {};

TEST_P(EncodeQueryFieldRows, Encodes) { EXPECT_EQ(EncodeQueryField(GetParam().Text), GetParam().Encoded); }

// As the rows show, blanks and control characters at the ends are trimmed, inner blanks become
// '+', query syntax and characters not allowed in addresses are escaped, inner control characters
// and high bytes are escaped byte by byte, while / : ! ( ) stay; input is cut to 255 bytes before
// encoding, so the trailing '&' is gone.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncodeQueryFieldRows,
    ::testing::Values(TEncodeRow{"SpacesBecomePlus", "Blue Sky", "Blue+Sky"},
                      TEncodeRow{"TrimmedFirst", " \t Red River\x01 ", "Red+River"},
                      TEncodeRow{"AmpersandStaysInItsField", "Simon & Garfunkel", "Simon+%26+Garfunkel"},
                      TEncodeRow{"QuerySyntaxEscaped", "a=b?c#d%e+f", "a%3Db%3Fc%23d%25e%2Bf"},
                      TEncodeRow{"HighBytesEscaped", "Caf\xE9 \xFF", "Caf%E9+%FF"},
                      TEncodeRow{"InnerControlEscaped", "a\tb", "a%09b"},
                      TEncodeRow{"UnsafeUrlCharactersEscaped", "<\"x\">|{}", "%3C%22x%22%3E%7C%7B%7D"},
                      TEncodeRow{"PathCharactersKept", "AC/DC: Live! (1991)", "AC/DC:+Live!+(1991)"},
                      TEncodeRow{"Empty", "", ""},
                      TEncodeRow{"CutTo255First", std::string(255, 'a') + "&", std::string(255, 'a')}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Fields come out as artist, album, song whatever the argument order; empty or blank-only fields
// are left out, leaving just "?" when all are empty.
TEST(BuildQueryUrl, FieldsInOrderArtistAlbumSongAndEmptyOnesLeftOut) {
  const TLyricsSite Site;
  EXPECT_EQ(BuildQueryUrl(Site, "Blue Sky", " Red River", ""),
            std::string(kDefaultLyricsServerBase) + "/query/normal?artist=Red+River&song=Blue+Sky");
  EXPECT_EQ(BuildQueryUrl(Site, "T", "Ar", "Al"),
            std::string(kDefaultLyricsServerBase) + "/query/normal?artist=Ar&album=Al&song=T");
  EXPECT_EQ(BuildQueryUrl(Site, "  ", "\t", ""), std::string(kDefaultLyricsServerBase) + "/query/normal?");
  EXPECT_EQ(BuildQueryUrl(Site, "", "Simon & Garfunkel", ""),
            std::string(kDefaultLyricsServerBase) + "/query/normal?artist=Simon+%26+Garfunkel");
}

TEST(LyricsSite, SettingsValueIsCheckedAndNormalised) {
  EXPECT_EQ(TLyricsSite().Base, "http://lyrics.invalid");
  EXPECT_EQ(TLyricsSite().Host(), "lyrics.invalid");
  auto Site = LyricsSiteOf(" http://lyrics.example.com:8080/ ");
  ASSERT_TRUE(Site);
  EXPECT_EQ(Site->Base, "http://lyrics.example.com:8080");
  EXPECT_EQ(Site->Host(), "lyrics.example.com:8080");
  EXPECT_EQ(BuildQueryUrl(*Site, "x", "", ""), "http://lyrics.example.com:8080/query/normal?song=x");
  Site = LyricsSiteOf("songs.example.org/lyrics");
  ASSERT_TRUE(Site);
  EXPECT_EQ(Site->Base, "http://songs.example.org/lyrics");
  EXPECT_EQ(Site->Host(), "songs.example.org");
  Site = LyricsSiteOf("HTTPS://secure.example");
  ASSERT_TRUE(Site);
  EXPECT_EQ(Site->Base, "HTTPS://secure.example");
  // Refused: other schemes, an empty or missing host, a blank, a query and a line break.
  for (const char* Bad :
       {"ftp://x.example", "file:///etc", "http://", "http:///x", "http://a b", "http://x/?q", "http://x\ny"})
    EXPECT_FALSE(LyricsSiteOf(Bad)) << Bad;
  Site = LyricsSiteOf("");
  ASSERT_TRUE(Site);
  EXPECT_EQ(Site->Base, kDefaultLyricsServerBase);
}

// ---- Marker cut and anchors.

struct TCutRow {
  const char* Name;
  std::string Source, Open, Close;
  std::string Result, Rest;
};
void PrintTo(const TCutRow& R, std::ostream* Os) { *Os << R.Name; }

class CutBetweenRows : public ::testing::TestWithParam<TCutRow> {};

// CutBetween returns the text after the first Open up to the next Close and moves Source past that
// Close.
TEST_P(CutBetweenRows, CutsAndDropsThroughClose) {
  const TCutRow& R = GetParam();
  std::string_view Source = R.Source;
  EXPECT_EQ(CutBetween(Source, R.Open, R.Close), R.Result);
  EXPECT_EQ(Source, R.Rest);
}

// The rows show that the result starts right after Open, so a tag's attributes stay in it; a Close
// before any Open gives empty text but still consumes through that Close; a missing marker gives
// empty text and leaves Source as it was; an empty Open takes everything from the start.
INSTANTIATE_TEST_SUITE_P(
    Rows, CutBetweenRows,
    ::testing::Values(TCutRow{"Plain", "x<TD a>b</TD>rest", "<TD", "</TD>", " a>b", "rest"},
                      TCutRow{"FirstOfEach", "<TD>1</TD><TD>2</TD>", "<TD", "</TD>", ">1", "<TD>2</TD>"},
                      TCutRow{"OpenBehindCloseGivesEmpty", "a</TD><TD>b", "<TD", "</TD>", "", "<TD>b"},
                      TCutRow{"NoCloseLeavesSource", "<TD>a", "<TD", "</TD>", "", "<TD>a"},
                      TCutRow{"NoOpenLeavesSource", "a</TD>b", "<TD", "</TD>", "", "a</TD>b"},
                      TCutRow{"EmptyOpenTakesAllBeforeClose", "abc</A>d", "", "</A>", "abc", "d"},
                      TCutRow{"EmptyRange", "<TD</TD>x", "<TD", "</TD>", "", "x"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A is the text that follows an anchor's opening quote: the link, a quote, more attributes, '>'
// and the anchor text.
struct TLinkRow {
  const char* Name;
  std::string A;
  std::string Value, Link;
};
void PrintTo(const TLinkRow& R, std::ostream* Os) { *Os << R.Name; }

class LinkTextRows : public ::testing::TestWithParam<TLinkRow> {};

TEST_P(LinkTextRows, ValueAndLink) {
  const TLinkRow& R = GetParam();
  // Both outputs start as "old" so each row shows that LinkText overwrites them, even with empty
  // text.
  std::string Value = "old", Link = "old";
  LinkText(R.A, Value, Link);
  EXPECT_EQ(Value, R.Value);
  EXPECT_EQ(Link, R.Link);
}

// The link runs up to the first quote and the value starts after the next '>'; without a quote
// there is no link. The value is trimmed with inner control characters turned into blanks and is
// cut to 255 characters before trimming, so 255 blanks followed by text leave nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkTextRows,
    ::testing::Values(TLinkRow{"Plain", "/lyrics/1\">Blue Sky", "Blue Sky", "/lyrics/1"},
                      TLinkRow{"Trimmed", "/x\">  Blue \r\n", "Blue", "/x"},
                      TLinkRow{"EmptyTextGivesNoValue", "/x\">", "", "/x"},
                      TLinkRow{"NoCloseGivesNoLink", "/x Blue", "/x Blue", ""}, TLinkRow{"Empty", "", "", ""},
                      TLinkRow{"TextBehindTheOpeningTag", "/x\"><B>Bold</B>", "<B>Bold</B>", "/x"},
                      TLinkRow{"GreaterThanInText", "/x\">Me > You", "Me > You", "/x"},
                      TLinkRow{"MoreAttributes", "/x\" TARGET=\"_top\">T", "T", "/x"},
                      TLinkRow{"NoClosingQuote", "/x>T", "T", ""},
                      TLinkRow{"InnerControlsBecomeBlanks", "/x\">a\tb\nc", "a b c", "/x"},
                      TLinkRow{"ValueCutTo255BeforeTrim", "/x\">" + std::string(255, ' ') + "lost", "", "/x"},
                      TLinkRow{"ValueOf255Kept", "/x\">" + std::string(300, 'v'), std::string(255, 'v'), "/x"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(IsSiteLink, OnlyPathsOnTheSite) {
  // Only paths starting with a single '/' pass; a high byte is accepted.
  for (const char* Good : {"/", "/lyrics/1", "/q?a=b&c=d", "/x#f", "/caf\xE9"}) EXPECT_TRUE(IsSiteLink(Good)) << Good;
  // Refused: empty, protocol-relative "//", a scheme, a bare host, '@' anywhere, a backslash, a
  // blank, a tab and DEL.
  for (const char* Bad : {"", "//evil.example/x", "http://evil.example/", "x.other.example/y", ".other.example",
                          "@evil.example", "/x@evil.example", "/x\\y", "/x y", "/x\ty", "/x\x7F"})
    EXPECT_FALSE(IsSiteLink(Bad)) << Bad;
}

TEST(SplitResultLine, EmptyFieldsKeepTheirPlace) {
  // Splits on every tab, so empty fields keep their place; quotes do not group, and empty input
  // gives one empty field.
  EXPECT_EQ(SplitResultLine("a\t\tc\t/d"), (TLines{"a", "", "c", "/d"}));
  EXPECT_EQ(SplitResultLine("\"a\tb\""), (TLines{"\"a", "b\""}));
  EXPECT_EQ(SplitResultLine(""), (TLines{""}));
}

// ---- Title rows, artist cells, pages.

std::string Cell(const std::string& Attr, const std::string& Link, const std::string& Text) {
  // One table cell holding one anchor; Attr is inserted inside the TD tag, as in " ROWSPAN=3".
  return "<TD" + Attr + "><A HREF=\"" + Link + "\">" + Text + "</A></TD>";
}

// ROWSPAN=3 carries the artist into the next two rows and ROWSPAN=2 the album into the next one,
// so the cell count of each later row decides which fields it supplies; each result is artist,
// album, title and link separated by tabs.
TEST(ParseTitleRow, RowSpansCarryArtistAndAlbum) {
  TListState S;
  ParseTitleRow("<TR>" + Cell(" ROWSPAN=3", "/ar", "Red") + Cell(" ROWSPAN=2", "/al", "First") + Cell("", "/1", "One"),
                S);
  ParseTitleRow("<TR>" + Cell("", "/2", "Two"), S);                                 // only the title
  ParseTitleRow("<TR>" + Cell("", "/al2", "Second") + Cell("", "/3", "Three"), S);  // album and title
  ParseTitleRow("<TR>" + Cell("", "/ar2", "Next") + Cell("", "/al3", "Alb") + Cell("", "/4", "Four"), S);
  EXPECT_EQ(S.Results,
            (TLines{"Red\tFirst\tOne\t/1", "Red\tFirst\tTwo\t/2", "Red\tSecond\tThree\t/3", "Next\tAlb\tFour\t/4"}));
}

struct TSpanRow {
  const char* Name;
  std::string Cell;
  std::int32_t Span;
};
void PrintTo(const TSpanRow& R, std::ostream* Os) { *Os << R.Name; }

class RowSpanRows : public ::testing::TestWithParam<TSpanRow> {};

// ArtistSpan holds the rows still to be carried, the span minus one: 3 gives 2 and 1 gives 0.
TEST_P(RowSpanRows, ReadsTheSpan) {
  TListState S;
  ParseTitleRow(GetParam().Cell, S);
  EXPECT_EQ(S.ArtistSpan, GetParam().Span);
}

// Only an unquoted number counts, with '$' marking hex ($10 is 16, leaving 15); a negative or
// overflowing number, another attribute after the number, or a '>' that is not within the first 20
// characters after "ROWSPAN=" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowSpanRows,
    ::testing::Values(TSpanRow{"Three", "<TD ROWSPAN=3>a</TD>", 2}, TSpanRow{"One", "<TD ROWSPAN=1>a</TD>", 0},
                      TSpanRow{"QuotedSpansNothing", "<TD ROWSPAN=\"3\">a</TD>", 0},
                      TSpanRow{"HexNumber", "<TD ROWSPAN=$10>a</TD>", 15},
                      TSpanRow{"Negative", "<TD ROWSPAN=-4>a</TD>", 0},
                      TSpanRow{"MoreAttributesAfterIt", "<TD ROWSPAN=3 CLASS=x>a</TD>", 0},
                      TSpanRow{"CloseFirstCharacterSkipped", "<TD ROWSPAN=>4>a</TD>", 0},
                      TSpanRow{"CloseAt20thCharacter", "<TD ROWSPAN=3" + std::string(18, ' ') + ">a</TD>", 2},
                      TSpanRow{"CloseAt21stCharacter", "<TD ROWSPAN=3" + std::string(19, ' ') + ">a</TD>", 0},
                      TSpanRow{"Overflow", "<TD ROWSPAN=99999999999>a</TD>", 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A row without a usable title, no anchor or empty anchor text, adds nothing but still uses up one
// carried row: the span of 3 covers the first row, the empty anchor and "Eight", so the next row
// supplies its own artist and album.
TEST(ParseTitleRow, RowsWithoutTitleStillUseUpCarriedRows) {
  TListState S;
  ParseTitleRow(Cell(" ROWSPAN=3", "/a", "Grey") + Cell(" ROWSPAN=3", "/m", "Mist") + "<TD>no anchor</TD>", S);
  ParseTitleRow(Cell("", "/7", ""), S);  // empty anchor text
  ParseTitleRow(Cell("", "/8", "Eight"), S);
  ParseTitleRow(Cell("", "/n", "New") + Cell("", "/m2", "Album") + Cell("", "/9", "Nine"), S);
  EXPECT_EQ(S.Results, (TLines{"Grey\tMist\tEight\t/8", "New\tAlbum\tNine\t/9"}));
}

TEST(ParseTitleRow, LinksOffTheSiteAreSkipped) {
  TListState S;
  for (const char* Link : {"//evil.example/x", "x.other.example/y", "/x@y", "/ok"})
    ParseTitleRow(Cell("", "/a", "A") + Cell("", "/b", "B") + Cell("", Link, "T"), S);
  EXPECT_EQ(S.Results, (TLines{"A\tB\tT\t/ok"}));
}

TEST(ParseArtistCell, NameAndLink) {
  TListState S;
  // A line "name, tab, link" is added only for a cell with an anchor, non-empty trimmed text and a
  // link on the site.
  ParseArtistCell(Cell("", "/artist/1", " Anna "), S);
  ParseArtistCell("<TD>no anchor</TD>", S);
  ParseArtistCell(Cell("", "/artist/2", ""), S);
  ParseArtistCell(Cell("", "http://evil.example/", "Evil"), S);
  EXPECT_EQ(S.Results, (TLines{"Anna\t/artist/1"}));
}

// The heading row that starts a table of titles.
const std::string kHead = "<TR><TH>Artist</TH><TH>Album</TH><TH>Title</TH></TR>";

// A full three-cell row for number N whose title link is /l/N.
std::string TitleRow(int N) {
  return "<TR>" + Cell("", "/ar", "Ar" + std::to_string(N)) + Cell("", "/al", "Al") +
         Cell("", "/l/" + std::to_string(N), "T" + std::to_string(N)) + "</TR>\n";
}

// In tables before the results, "&page=" followed by digits raises LastPageNo to the largest
// number (007 counts as 7); empty, non-digit and overflowing numbers are ignored, and a smaller
// number never lowers the value already held.
TEST(ParsePage, NavigationTablesRaiseTheLastPage) {
  TListState S;
  ParsePage(
      "<TABLE><TR><TD><A HREF=\"/q?s=x&page=2\">2</A><A HREF=\"/q?s=x&page=3\">3</A>"
      "<A HREF=\"/q?s=x&page=\">next</A><A HREF=\"/q?s=x&page=007\">7</A></TD></TR></TABLE>"
      "<TABLE>" +
          kHead + TitleRow(1) + "</TABLE>",
      S);
  EXPECT_EQ(S.LastPageNo, 7);
  EXPECT_EQ(S.Results, (TLines{"Ar1\tAl\tT1\t/l/1"}));

  TListState Nothing;
  ParsePage("<TABLE>&page=</TABLE><TABLE>&page=x&page=99999999999</TABLE>", Nothing);
  EXPECT_EQ(Nothing.LastPageNo, 1);
  EXPECT_TRUE(Nothing.Results.empty());

  TListState Lower;
  Lower.LastPageNo = 5;
  ParsePage("<TABLE>&page=2</TABLE>", Lower);
  EXPECT_EQ(Lower.LastPageNo, 5);
}

TEST(ParsePage, OnlyTheFirstResultTableCounts) {
  TListState S;
  // Rows from a second result table are ignored.
  ParsePage("<TABLE>" + kHead + TitleRow(1) + "</TABLE><TABLE>" + kHead + TitleRow(2) + "</TABLE>", S);
  EXPECT_EQ(S.Results, (TLines{"Ar1\tAl\tT1\t/l/1"}));
}

struct TPageRow {
  const char* Name;
  std::string Page;
};
void PrintTo(const TPageRow& R, std::ostream* Os) { *Os << R.Name; }

class PagesWithoutResults : public ::testing::TestWithParam<TPageRow> {};

TEST_P(PagesWithoutResults, AddNothing) {
  TListState S;
  // A list that already holds rows of an earlier page.
  ParsePage("<TABLE>" + kHead + TitleRow(1) + "</TABLE>", S);
  ParsePage(GetParam().Page, S);
  EXPECT_EQ(S.Results, (TLines{"Ar1\tAl\tT1\t/l/1"}));
}

// A table containing "&page=" counts as navigation even when it holds a heading and rows, and
// markers are matched in upper case only.
INSTANTIATE_TEST_SUITE_P(
    Rows, PagesWithoutResults,
    ::testing::Values(TPageRow{"NoTable", "<P>" + TitleRow(2)}, TPageRow{"NoTableEnd", "<TABLE>" + kHead + TitleRow(2)},
                      TPageRow{"NoTableEndAfterNavigation",
                               "<TABLE>&page=2 " + kHead + TitleRow(3) + "</TABLE><TABLE>" + kHead + TitleRow(2)},
                      TPageRow{"OnlyNavigation", "<TABLE>&page=2</TABLE><TABLE>&page=3</TABLE>"},
                      TPageRow{"EndBeforeStart", "</TABLE><TABLE>" + kHead + TitleRow(2) + "</TABLE>"},
                      TPageRow{"NoHeadingRowEnd", "<TABLE><TR><TD>" + TitleRow(2).substr(4, 60) + "</TABLE>"},
                      TPageRow{"LowerCaseMarkers", "<table>" + kHead + TitleRow(2) + "</table>"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Each anchored cell becomes one "name, tab, link" line, row by row and left to right; the cell
// without an anchor is skipped.
TEST(ParsePage, ArtistListOneLinePerCellRowByRow) {
  TListState S;
  ParsePage(
      "<P>Click on an artist to see the titles</P><TABLE><TR><TH>Artists</TH></TR>"
      "<TR>" +
          Cell("", "/1", "A1") + Cell("", "/2", "A2") + Cell("", "/3", "A3") +
          "</TR>"
          "<TR>" +
          Cell("", "/4", "B1") + "<TD>none</TD>" + Cell("", "/5", "B3") + "</TR></TABLE>",
      S);
  EXPECT_TRUE(S.IsArtistList);
  EXPECT_EQ(S.Results, (TLines{"A1\t/1", "A2\t/2", "A3\t/3", "B1\t/4", "B3\t/5"}));
}

// ArtistSpan still reads 4 after the first page, yet the next page's three-cell row is read as
// artist, album and title, so the span does not reach into the next page; results from both pages
// accumulate.
TEST(ParsePage, SpansEndWithThePageButValuesCarryOn) {
  TListState S;
  ParsePage("<TABLE>" + kHead + "<TR>" + Cell(" ROWSPAN=5", "/a", "Span") + Cell("", "/b", "B") +
                Cell("", "/1", "One") + "</TR></TABLE>",
            S);
  EXPECT_EQ(S.ArtistSpan, 4);
  ParsePage(
      "<TABLE>" + kHead + "<TR>" + Cell("", "/c", "C") + Cell("", "/d", "D") + Cell("", "/2", "Two") + "</TR></TABLE>",
      S);
  EXPECT_EQ(S.Results, (TLines{"Span\tB\tOne\t/1", "C\tD\tTwo\t/2"}));
}

// The stored page has a last page of 3 and six results, one with an empty album field.
TEST(ParsePage, StoredResultPage) {
  TListState S;
  ParsePage(ReadTestPage("titles_p1.html"), S);
  EXPECT_EQ(S.LastPageNo, 3);
  EXPECT_FALSE(S.IsArtistList);
  EXPECT_EQ(S.Results, (TLines{"Red River\tFirst Light\tBlue Sky\t/lyrics/101",
                               "Red River\tFirst Light\tBlue Sky (Live)\t/lyrics/102",
                               "Red River\tSecond Wind\tBlue Sky Again\t/lyrics/103",
                               "Quoted Span\tQ Album\tBlue Sky Quoted\t/lyrics/104",
                               "Grey Fog\tMist\tBlue Skies\t/lyrics/108", "Yellow\t\tBlue Sky Yellow\t/lyrics/109"}));
}

// ---- Lyrics pages.

struct TLyricsRow {
  const char* Name;
  std::string Page;
  std::string Lyrics;
};
void PrintTo(const TLyricsRow& R, std::ostream* Os) { *Os << R.Name; }

class ExtractLyricsRows : public ::testing::TestWithParam<TLyricsRow> {};

TEST_P(ExtractLyricsRows, Extracts) { EXPECT_EQ(ExtractLyrics(GetParam().Page), GetParam().Lyrics); }

// Each output line ends in CR LF and only upper-case <BR> breaks count. A lone <BR> line emits the
// line before it, or an empty line when that line ended in a tag. &nbsp;, &gt; and &lt; are
// removed in one pass, so "&g&gt;t;" leaves "&gt;", while other entities stay. A line is judged by
// its first 255 bytes: 251 characters plus "<BR>" fits, 252 does not, and a longer previous line
// is cut to 255.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractLyricsRows,
    ::testing::Values(TLyricsRow{"FourLines", "Text one<BR>\n<BR>\n<I>tagged</I><BR>\nA &gt;b&lt; c<BR>\n",
                                 "Text one\r\n\r\nA b c\r\n"},
                      TLyricsRow{"BreakOnItsOwnLine", "Text without break\n<BR>\n", "Text without break\r\n"},
                      TLyricsRow{"BreakAfterTagLineAddsEmptyLine", "<P>\n<BR>\n", "\r\n"},
                      TLyricsRow{"BreakAfterLineEndingInTag", "a <B>b</B>\n<BR>\n", "\r\n"},
                      TLyricsRow{"BareBreakFirstLine", "<BR>\nx<BR>", "\r\nx\r\n"},
                      TLyricsRow{"CrLfAndCrAndLf", "a<BR>\r\nb<BR>\rc<BR>\nd<BR>", "a\r\nb\r\nc\r\nd\r\n"},
                      TLyricsRow{"EmptyLineBeforeBareBreak", "x<BR>\n\n<BR>", "x\r\n\r\n"},
                      TLyricsRow{"LowerCaseBreakIgnored", "a<br>\n", ""},
                      TLyricsRow{"NbspRemoved", "&nbsp;&nbsp;Indented<BR>", "Indented\r\n"},
                      TLyricsRow{"EntitiesRemovedNotDecoded", "&amp;&quot;<BR>", "&amp;&quot;\r\n"},
                      TLyricsRow{"RemovalStopsEarly", "&g&gt;t;<BR>", "&gt;\r\n"},
                      TLyricsRow{"Line255Kept", std::string(251, 'a') + "<BR>", std::string(251, 'a') + "\r\n"},
                      TLyricsRow{"Line256JudgedByFirst255", std::string(252, 'a') + "<BR>", ""},
                      TLyricsRow{"LongPreviousLineCut", std::string(300, 'p') + "\n<BR>",
                                 std::string(255, 'p') + "\r\n"},
                      TLyricsRow{"Empty", "", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ExtractLyrics, StoredLyricsPage) {
  // The stored page's lyrics, with the removed entities leaving their blanks behind.
  EXPECT_EQ(ExtractLyrics(ReadTestPage("lyrics_101.html")),
            "First line of the song\r\n\r\nGreater  and less  gone\r\nA line with its break below\r\n"
            "Nonbreaking\r\n&gt; keeps one\r\nLast line\r\n");
}

}  // namespace
