// The whole search against the local test server, with a host that records
// what the dialog would show and answers the pickers.
#include "lyricsclient/getlyr.h"
#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/wininet.h"
#include "common/testserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace lyrics;
using namespace std::chrono_literals;

namespace {

using TLines = std::vector<std::string>;

// Stands in for the dialog. Each Show call appends its text in call order, so a test that compares
// a whole vector also fails on any extra or missing message.
struct TRecordingHost : TSearchHost {
  TLines Statuses, Artists, Errors, Warnings;
  // One entry per picker call, holding the list as offered, so the size of each vector counts how
  // often that picker was shown.
  std::vector<TLines> ArtistLists, TitleLists;
  // Pickers answer the line at these indexes (-1: cancel).
  int ArtistPick = 0, TitlePick = 0;

  void ShowStatus(const std::string& Text) override { Statuses.push_back(Text); }
  void ShowArtist(const std::string& Artist) override { Artists.push_back(Artist); }
  // A negative pick returns an empty string, which the search treats as a cancel. Lines.at throws
  // std::out_of_range for a pick past the list's end, so a bad index fails the test instead of
  // reading past the vector.
  std::string SelectArtist(const TLines& Lines) override {
    ArtistLists.push_back(Lines);
    return ArtistPick < 0 ? std::string() : Lines.at(static_cast<std::size_t>(ArtistPick));
  }
  // Runs while the title picker is open, before its answer returns.
  // CancelledBeforeTheLyricsAsksNoMore uses it to cancel at exactly that point.
  std::function<void()> OnSelectTitle;
  std::string SelectTitle(const TLines& Lines) override {
    TitleLists.push_back(Lines);
    if (OnSelectTitle) OnSelectTitle();
    return TitlePick < 0 ? std::string() : Lines.at(static_cast<std::size_t>(TitlePick));
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
};

// The target a title search for "Blue Sky" asks for. Later list pages append "&page=N" to it.
const std::string kQuery = "/query/normal?song=Blue+Sky";

class Search : public ::testing::Test {
 protected:
  // The binding is reset so each test starts unbound. The second timeout is the stall limit that
  // the "sent nothing for 0.3 s" texts report.
  void SetUp() override {
    UnbindWinInet();
    SetCurlLibraryName(kCurlLibraryName);
    SetInternetTimeouts(2000ms, 300ms);
  }
  // Zero timeouts and the default library name are restored, so a test that changes either one
  // does not carry it into the next test.
  void TearDown() override {
    SetInternetTimeouts(0ms, 0ms);
    SetCurlLibraryName(kCurlLibraryName);
  }
  void ServeBlueSky() { ServeBlueSky(Server); }
  // The static form lets a second server get the same four pages, as
  // EverySearchAsksOnlyTheSiteItIsGiven needs.
  static void ServeBlueSky(TTestServer& S) {
    S.File(kQuery, "titles_p1.html");
    S.File(kQuery + "&page=2", "titles_p2.html");
    S.File(kQuery + "&page=3", "titles_p3.html");
    S.File("/lyrics/101", "lyrics_101.html");
  }
  std::uint8_t Run(const std::string& Title, TCancel* Cancel = nullptr) { return Run(Title, "", "", Cancel); }
  // Builds the query URL from Site and the three fields, then runs the whole search into Result. A
  // null Cancel means the search cannot be cancelled.
  std::uint8_t Run(const std::string& Title, const std::string& Artist, const std::string& Album = "",
                   TCancel* Cancel = nullptr) {
    return GetLyricsFromServer(Host, Site, BuildQueryUrl(Site, Title, Artist, Album), Result, TSearchControl{Cancel});
  }
  // How the texts name the server: "127.0.0.1:port".
  std::string HostPort() const { return Server.Base().substr(7); }

  // Server must stay declared before Site: members are built in declaration order, and Site reads
  // Server.Base().
  TTestServer Server;
  const TLyricsSite Site{Server.Base()};
  TRecordingHost Host;
  TSearchResult Result;
};

// The rows of all three pages in order, each as artist, album, title and link split by tabs. Page
// 1 gives the first six rows. "&amp;" stays undecoded and Yellow's album is empty.
const TLines kBlueSkyTitles = {
    "Red River\tFirst Light\tBlue Sky\t/lyrics/101",
    "Red River\tFirst Light\tBlue Sky (Live)\t/lyrics/102",
    "Red River\tSecond Wind\tBlue Sky Again\t/lyrics/103",
    "Quoted Span\tQ Album\tBlue Sky Quoted\t/lyrics/104",
    "Grey Fog\tMist\tBlue Skies\t/lyrics/108",
    "Yellow\t\tBlue Sky Yellow\t/lyrics/109",
    "Green Hill\tMeadow\tBlue Sky Meadow\t/lyrics/201",
    "Simon &amp; Sons\tLive\tBlue Sky Blues\t/lyrics/202",
    "White Snow\tWinter\tBlue Sky in Winter\t/lyrics/301",
};

// With the default pick 0, the search reads every page, offers one title list and then fetches
// /lyrics/101. The lyrics text ends each line with CRLF.
TEST_F(Search, ReadsEveryResultPageThenTheChosenLyrics) {
  ServeBlueSky();
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Server.Targets(), (TLines{kQuery, kQuery + "&page=2", kQuery + "&page=3", "/lyrics/101"}));
  // Every request's head, not just the first, must carry the User-Agent line.
  for (const auto& R : Server.Requests()) EXPECT_NE(R.Head.find("User-Agent: versedit\r\n"), std::string::npos);
  ASSERT_EQ(Host.TitleLists.size(), 1u);
  EXPECT_EQ(Host.TitleLists[0], kBlueSkyTitles);
  EXPECT_TRUE(Host.ArtistLists.empty());
  EXPECT_TRUE(Host.Errors.empty());
  EXPECT_EQ(Result.FoundArtist, "Red River");
  EXPECT_EQ(Result.FoundAlbum, "First Light");
  EXPECT_EQ(Result.FoundTitle, "Blue Sky");
  EXPECT_EQ(Result.LyricsText,
            "First line of the song\r\n\r\nGreater  and less  gone\r\nA line with its break below\r\n"
            "Nonbreaking\r\n&gt; keeps one\r\nLast line\r\n");
}

TEST_F(Search, StatusLineFollowsEveryRead) {
  ServeBlueSky();
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  const std::size_t P1 = TTestServer::ReadPage("titles_p1.html").size();
  const std::size_t P2 = TTestServer::ReadPage("titles_p2.html").size();
  const std::size_t P3 = TTestServer::ReadPage("titles_p3.html").size();
  const std::size_t Lyr = TTestServer::ReadPage("lyrics_101.html").size();
  const TLines& S = Host.Statuses;
  ASSERT_FALSE(S.empty());
  EXPECT_EQ(S.front(), "Requesting list ...");
  // After each read: the page number and the bytes of the whole list so far.
  std::size_t Total = 0;
  // Page starts at 0, so the first "Getting page" line fails the "Getting page 0, " prefix and
  // raises Page to 1. Later lines raise it only when the page number changes.
  int Page = 0;
  std::size_t I = 1;
  for (; I < S.size() && S[I].rfind("Getting page ", 0) == 0; ++I) {
    const std::string Prefix = "Getting page " + std::to_string(Page) + ", ";
    if (S[I].rfind(Prefix, 0) != 0) ++Page;
    // The byte count is parsed from the text after ", ", e.g. 1459 from "Getting page 1, 1459
    // bytes".
    const std::size_t Bytes = std::stoul(S[I].substr(S[I].find(", ") + 2));
    EXPECT_GE(Bytes, Total);
    // The total never falls, and no single status step may add more than 1459 bytes.
    EXPECT_LE(Bytes - Total, 1459u);
    EXPECT_EQ(S[I], "Getting page " + std::to_string(Page) + ", " + std::to_string(Bytes) + " bytes");
    Total = Bytes;
  }
  EXPECT_EQ(Page, 3);
  // The final count equals the sum of all three page sizes, so the count runs over the whole list
  // and is not reset at each page.
  EXPECT_EQ(Total, P1 + P2 + P3);
  // After the page lines there must be the picker status, the two lyrics-request lines and at
  // least one lyrics byte count.
  ASSERT_LT(I + 3, S.size());
  EXPECT_EQ(S[I], "Select Title...");
  EXPECT_EQ(S[I + 1], "Requesting lyrics");
  EXPECT_EQ(S[I + 2], "Getting lyrics ...");
  EXPECT_EQ(S.back(), "Getting lyrics ..." + std::to_string(Lyr) + " bytes");
  for (std::size_t J = I + 3; J < S.size(); ++J) EXPECT_EQ(S[J].rfind("Getting lyrics ...", 0), 0u) << S[J];
}

TEST_F(Search, EmptyAlbumKeepsTheOtherFieldsInPlace) {
  ServeBlueSky();
  // Index 5 of kBlueSkyTitles is the Yellow row. The server has no /lyrics/109, so the request
  // gets a 404.
  Host.TitlePick = 5;  // Yellow, no album
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Result.FoundArtist, "Yellow");
  EXPECT_EQ(Result.FoundAlbum, "");
  EXPECT_EQ(Result.FoundTitle, "Blue Sky Yellow");
  EXPECT_EQ(Server.Targets().back(), "/lyrics/109");
  // The found fields are still filled even though the lyrics request failed.
  EXPECT_EQ(Result.LyricsText, "") << "the site answered 404";
  EXPECT_EQ(Host.Errors, TLines{HostPort() + " answered 404 Not Found"});
}

// An artist-only query first yields "name\tlink" lines. Pick 1 follows Bert Blue's link, and title
// pick 1 then fetches /lyrics/bb2.
TEST_F(Search, ArtistListLeadsToTheArtistsTitles) {
  Server.File("/query/normal?artist=B", "artists.html");
  Server.File("/artist/2/titles?x=1", "artist_titles.html");
  Server.Page("/lyrics/bb2", "Evening comes<BR>\n");
  Host.ArtistPick = 1;
  Host.TitlePick = 1;
  ASSERT_EQ(Run("", "B"), SearchDone);
  ASSERT_EQ(Host.ArtistLists.size(), 1u);
  EXPECT_EQ(Host.ArtistLists[0], (TLines{"Anna Amber\t/artist/1/titles?x=1", "Bert Blue\t/artist/2/titles?x=1",
                                         "Cora Cyan\t/artist/3/titles?x=1", "Dave Dune\t/artist/4/titles?x=1"}));
  // ShowArtist gets only the chosen name, without its link.
  EXPECT_EQ(Host.Artists, TLines{"Bert Blue"});
  ASSERT_EQ(Host.TitleLists.size(), 1u);
  EXPECT_EQ(Host.TitleLists[0],
            (TLines{"Bert Blue\tBlue Hour\tMorning\t/lyrics/bb1", "Bert Blue\tBlue Hour\tEvening\t/lyrics/bb2"}));
  EXPECT_EQ(Server.Targets(), (TLines{"/query/normal?artist=B", "/artist/2/titles?x=1", "/lyrics/bb2"}));
  EXPECT_EQ(Result.FoundTitle, "Evening");
  EXPECT_EQ(Result.LyricsText, "Evening comes\r\n");
}

// A page with no table gives SearchNoTitle, clears the status line to "" and leaves Result's
// earlier values untouched.
TEST_F(Search, NothingFoundSaysSoAndLeavesTheResultsAlone) {
  Server.Page("/query/normal?song=None", "<HTML><BODY>No matches.</BODY></HTML>");
  Result.FoundTitle = "earlier";
  EXPECT_EQ(Run("None"), SearchNoTitle);
  EXPECT_EQ(Host.Errors, TLines{"No Titles Found !"});
  EXPECT_EQ(Host.Statuses.back(), "");
  EXPECT_TRUE(Host.TitleLists.empty());
  EXPECT_EQ(Result.FoundTitle, "earlier");

  // Also when the chosen artist has no titles.
  Server.File("/query/normal?artist=B", "artists.html");
  // ArtistPick is still 0, so Anna Amber's link is followed. That page has only a header row.
  Server.Page("/artist/1/titles?x=1", "<TABLE><TR><TH>x</TH></TR></TABLE>");
  EXPECT_EQ(Run("", "B"), SearchNoTitle);
  // The second run adds its own "No Titles Found !", making two errors.
  EXPECT_EQ(Host.Errors.size(), 2u);
}

// A cancelled title picker returns SearchNoTitle with no error, and only the three list pages are
// asked for.
TEST_F(Search, CancelledPickersEndTheSearchQuietly) {
  ServeBlueSky();
  Host.TitlePick = -1;
  EXPECT_EQ(Run("Blue Sky"), SearchNoTitle);
  EXPECT_EQ(Host.Statuses.back(), "");
  EXPECT_TRUE(Host.Errors.empty());
  EXPECT_EQ(Server.Targets().size(), 3u) << "no lyrics page";

  // Clearing the log makes Targets show only the second run's requests.
  Server.ClearLog();
  Server.File("/query/normal?artist=B", "artists.html");
  Host.ArtistPick = -1;
  EXPECT_EQ(Run("", "B"), SearchNoTitle);
  EXPECT_TRUE(Host.Errors.empty());
  EXPECT_TRUE(Host.Artists.empty());
  EXPECT_EQ(Server.Targets(), TLines{"/query/normal?artist=B"});
}

// Page 2 is dropped, so the list keeps only page 1's six rows. The search still goes on to the
// pick and reports the failed lyrics request.
TEST_F(Search, APageThatCannotBeOpenedEndsTheListAndTheSession) {
  ServeBlueSky();
  Server.Drop(kQuery + "&page=2");
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  ASSERT_EQ(Host.TitleLists.size(), 1u);
  EXPECT_EQ(Host.TitleLists[0], TLines(kBlueSkyTitles.begin(), kBlueSkyTitles.begin() + 6));
  EXPECT_EQ(Server.Targets(), (TLines{kQuery, kQuery + "&page=2"})) << "later requests fail without the server";
  EXPECT_EQ(Result.FoundTitle, "Blue Sky");
  EXPECT_EQ(Result.LyricsText, "");
  EXPECT_EQ(Host.Errors, TLines{HostPort() + " closed the connection without an answer"})
      << "the lyrics request says why it could not be made";
}

// The page's links point to other hosts and to huge page numbers. Only same-site pages up to
// kMaxListPages and one lyrics link are asked for, and each page adds its one safe row.
TEST_F(Search, LinksToOtherHostsAndHugePageNumbersAreContained) {
  Server.File("/query/normal?song=Hostile*", "hostile_links.html");
  ASSERT_EQ(Run("Hostile"), SearchDone);
  const TLines Targets = Server.Targets();
  ASSERT_EQ(Targets.size(), static_cast<std::size_t>(kMaxListPages) + 1);
  for (int N = 2; N <= kMaxListPages; ++N)
    EXPECT_EQ(Targets[static_cast<std::size_t>(N - 1)], "/query/normal?song=Hostile&page=" + std::to_string(N));
  EXPECT_EQ(Targets.back(), "/lyrics/safe");
  ASSERT_EQ(Host.TitleLists.size(), 1u);
  EXPECT_EQ(Host.TitleLists[0], TLines(kMaxListPages, "Safe\tHost\tThe one safe row\t/lyrics/safe"));
}

// The page never ends. Reading stops once at least kMaxPageBytes have arrived, within one read of
// that limit, and the unfinished table adds no rows.
TEST_F(Search, NeverEndingPageIsCutAtItsLimit) {
  Server.Endless("/query/normal?song=Endless");
  EXPECT_EQ(Run("Endless"), SearchNoTitle);
  EXPECT_EQ(Host.Errors, TLines{"No Titles Found !"}) << "the table never ends, so the page adds nothing";
  ASSERT_GE(Host.Statuses.size(), 2u);
  // The status before the last one holds the final byte count. Its number starts at offset 16, the
  // length of "Getting page 1, ".
  const std::string& Last = Host.Statuses[Host.Statuses.size() - 2];
  ASSERT_EQ(Last.rfind("Getting page 1, ", 0), 0u) << Last;
  const std::size_t Bytes = std::stoul(Last.substr(16));
  EXPECT_GE(Bytes, kMaxPageBytes);
  EXPECT_LT(Bytes, kMaxPageBytes + kReadSize);
  EXPECT_EQ(Server.Targets().size(), 1u);
}

TEST_F(Search, StalledServerEndsTheSearchAndSaysWhy) {
  Server.Silent("/query/normal?song=Silent");
  EXPECT_EQ(Run("Silent"), SearchNoTitle);
  EXPECT_EQ(Host.Errors, TLines{HostPort() + " sent nothing for 0.3 s"}) << "not \"No Titles Found !\"";

  // A lyrics page that stops half-way gives no lyrics: a part would pass for the whole.
  ServeBlueSky();
  const std::string Lyrics = TTestServer::ReadPage("lyrics_101.html");
  // The lyrics page stops just before "Greater". After the stall no lyrics are kept, while the
  // found fields stay set.
  Server.Stall("/lyrics/101", Lyrics, Lyrics.find("Greater"));
  // Cleared so the check below sees only the second run's error.
  Host.Errors.clear();
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Result.LyricsText, "");
  EXPECT_EQ(Result.FoundTitle, "Blue Sky");
  EXPECT_EQ(Host.Errors, TLines{HostPort() + " sent nothing for 0.3 s"});
}

// Every failed request is told in one line; "No Titles Found !" only when the
// site answered and listed nothing.
struct TFailureRow {
  // The name is used both as the printed value and as the test's suffix.
  const char* Name;
  std::function<void(TTestServer&)> Serve;  // the query is /query/normal?song=X
  std::string Error;                        // %S stands for 127.0.0.1:port
};
// gtest prints a row through this function, so failure output shows the row's name.
void PrintTo(const TFailureRow& R, std::ostream* Os) { *Os << R.Name; }

// Reuses Search's fixture, so every row gets a fresh server and host.
class SearchFailures : public Search, public ::testing::WithParamInterface<TFailureRow> {};

TEST_P(SearchFailures, AreToldApart) {
  // The third timeout is the limit for the whole request, reported as "did not answer within 1 s".
  SetInternetTimeouts(2000ms, 300ms, 1000ms);
  GetParam().Serve(Server);
  EXPECT_EQ(Run("X"), SearchNoTitle);
  std::string Want = GetParam().Error;
  // Puts the real host and port in place of %S before comparing.
  if (const std::size_t P = Want.find("%S"); P != std::string::npos) Want.replace(P, 2, HostPort());
  EXPECT_EQ(Host.Errors, TLines{Want});
  EXPECT_TRUE(Host.TitleLists.empty());
}

const std::string kX = "/query/normal?song=X";

INSTANTIATE_TEST_SUITE_P(
    Rows, SearchFailures,
    ::testing::Values(
        TFailureRow{"NothingListed", [](TTestServer& S) { S.Page(kX, "<HTML>none</HTML>"); }, "No Titles Found !"},
        TFailureRow{"Silent", [](TTestServer& S) { S.Silent(kX); }, "%S sent nothing for 0.3 s"},
        TFailureRow{"TrickleBeyondTheTotalTime", [](TTestServer& S) { S.Trickle(kX, std::string(1000, 'x'), 20ms); },
                    "%S did not answer within 1 s"},
        TFailureRow{"ClosedWithoutAnswer", [](TTestServer& S) { S.Drop(kX); },
                    "%S closed the connection without an answer"},
        TFailureRow{"Junk", [](TTestServer& S) { S.Raw(kX, "SPAM SPAM SPAM\r\n\r\n<TABLE>"); },
                    "%S sent a broken answer"},
        TFailureRow{"NotFound", [](TTestServer& S) { S.Answer(kX, 404, "<TABLE></TABLE>"); },
                    "%S answered 404 Not Found"},
        TFailureRow{"ServerError", [](TTestServer& S) { S.Answer(kX, 500, "oops"); },
                    "%S answered 500 Internal Server Error"},
        TFailureRow{"ShortBody", [](TTestServer& S) { S.Raw(kX, "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nabc"); },
                    "%S broke off its answer"},
        TFailureRow{"RedirectToAnotherHost",
                    [](TTestServer& S) { S.Redirect(kX, "http://lyrics.invalid/query/normal?song=X"); },
                    "%S redirected to another host: refused"},
        TFailureRow{"RedirectToAnotherPort",
                    [](TTestServer& S) { S.Redirect(kX, "http://127.0.0.1:1/query/normal?song=X"); },
                    "%S redirected to another host: refused"},
        TFailureRow{"RedirectToAnotherName",  // the same machine by another name is another host
                    [](TTestServer& S) { S.Redirect(kX, S.Base().replace(7, 9, "localhost") + kX); },
                    "%S redirected to another host: refused"},
        TFailureRow{"RedirectToAnotherScheme",
                    [](TTestServer& S) { S.Redirect(kX, "https://" + S.Base().substr(7) + kX); },
                    "%S redirected to another host: refused"},
        TFailureRow{"RedirectLoop", [](TTestServer& S) { S.Redirect(kX, kX, 301); },
                    "%S redirected more than 5 times: refused"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Port 1 refuses the connection, and the error names host and port. The call passes no
// TSearchControl.
TEST_F(Search, CannotConnectSaysToWhere) {
  const TLyricsSite Closed{"http://127.0.0.1:1"};
  EXPECT_EQ(GetLyricsFromServer(Host, Closed, BuildQueryUrl(Closed, "X", "", ""), Result), SearchNoTitle);
  EXPECT_EQ(Host.Errors, TLines{"Cannot connect to 127.0.0.1:1: connection refused"});
}

// The chain Old, Old+ … Old+++++ takes exactly five same-host hops, the most allowed. The lyrics
// link then gets a 307 with a relative location.
TEST_F(Search, RedirectsOnTheSameHostAreFollowed) {
  // Five steps for the query (the most allowed), a relative one for the lyrics.
  for (int I = 0; I < 5; ++I)
    Server.Redirect("/query/normal?song=Old" + std::string(I, '+'),
                    Server.Base() + "/query/normal?song=Old" + std::string(I + 1, '+'));
  Server.Page("/query/normal?song=Old+++++",
              "<TABLE><TR><TH>x</TH></TR><TR><TD><A HREF=\"/a\">A</A></TD><TD><A HREF=\"/b\">B</A></TD>"
              "<TD><A HREF=\"/lyrics/101\">Old</A></TD></TR></TABLE>");
  Server.Redirect("/lyrics/101", "/lyrics/moved", 307);
  Server.File("/lyrics/moved", "lyrics_101.html");
  ASSERT_EQ(Run("Old"), SearchDone);
  // gtest builds the message only when the check fails, so front() is read only when Errors has an
  // entry.
  EXPECT_TRUE(Host.Errors.empty()) << Host.Errors.front();
  // The row's three cells give artist, album and title, and the link comes from the third cell.
  EXPECT_EQ(Host.TitleLists, std::vector<TLines>{{"A\tB\tOld\t/lyrics/101"}});
  EXPECT_EQ(Server.Targets().back(), "/lyrics/moved");
  EXPECT_EQ(Result.LyricsText.substr(0, 24), "First line of the song\r\n");
}

// An absolute redirect to another server's port counts as another host and is refused before
// anything is sent there.
TEST_F(Search, ALyricsLinkRedirectedElsewhereGivesNothing) {
  TTestServer Other;
  Other.File("/lyrics/101", "lyrics_101.html");
  ServeBlueSky();
  Server.Redirect("/lyrics/101", Other.Base() + "/lyrics/101");
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Result.LyricsText, "");
  EXPECT_EQ(Host.Errors, TLines{HostPort() + " redirected to another host: refused"});
  EXPECT_TRUE(Other.Requests().empty()) << "nothing was sent to the other host";
}

// The 10 s stall limit keeps the 100 ms trickle from ending as a stall, so only the cancel can
// stop it.
TEST_F(Search, ACancelledSearchStopsItsRequestAndTellsNothing) {
  SetInternetTimeouts(2000ms, 10s);  // the trickle is no stall
  Server.Trickle(kQuery, TTestServer::ReadPage("titles_p1.html"), 100ms);
  TCancel Cancel;
  std::thread Canceller([&] {
    // Cancel once bytes arrive.
    while (Server.Requests().empty()) std::this_thread::sleep_for(5ms);
    // The 300 ms wait lets some of page 1 arrive before the cancel.
    std::this_thread::sleep_for(300ms);
    Cancel.Cancel();
  });
  EXPECT_EQ(Run("Blue Sky", &Cancel), SearchCancelled);
  Canceller.join();
  // Waits up to 5 s for request 0 to finish on the server side, so the log's ClientClosed and Sent
  // are final.
  ASSERT_TRUE(Server.WaitForEnd(0, 5s));
  const auto Log = Server.Requests();
  EXPECT_TRUE(Log[0].ClientClosed) << "the request was aborted";
  // Fewer bytes were sent than the page holds, so the transfer was cut off mid-page.
  EXPECT_LT(Log[0].Sent, TTestServer::ReadPage("titles_p1.html").size());
  EXPECT_TRUE(Host.Errors.empty());
  EXPECT_TRUE(Host.TitleLists.empty());
  EXPECT_EQ(Log.size(), 1u) << "no later page";
  EXPECT_TRUE(Result.FoundTitle.empty() && Result.LyricsText.empty());
}

TEST_F(Search, CancelledBeforeTheLyricsAsksNoMore) {
  ServeBlueSky();
  TCancel Cancel;
  // The picker still answers pick 0, but the cancel raised during the pick stops the lyrics
  // request.
  Host.OnSelectTitle = [&] { Cancel.Cancel(); };
  EXPECT_EQ(Run("Blue Sky", &Cancel), SearchCancelled);
  EXPECT_EQ(Server.Targets().size(), 3u) << "no lyrics page";
  EXPECT_TRUE(Host.Errors.empty());
  EXPECT_TRUE(Result.LyricsText.empty());
}

TEST_F(Search, TheWholeSearchHasABudget) {
  // Page 2 trickles within the request's limits, but beyond the search's.
  ServeBlueSky();
  Server.Trickle(kQuery + "&page=2", TTestServer::ReadPage("titles_p2.html"), 100ms);
  TSearchControl Control;
  // The 500 ms budget covers the whole search and is shorter than page 2's trickle. The search
  // still returns SearchDone with page 1's rows.
  Control.Budget = 500ms;
  EXPECT_EQ(GetLyricsFromServer(Host, Site, BuildQueryUrl(Site, "Blue Sky", "", ""), Result, Control), SearchDone);
  ASSERT_EQ(Host.TitleLists.size(), 1u) << "what came in time is listed";
  EXPECT_EQ(Host.TitleLists[0], TLines(kBlueSkyTitles.begin(), kBlueSkyTitles.begin() + 6));
  EXPECT_EQ(Result.LyricsText, "");
  EXPECT_EQ(Host.Errors, TLines{"The search at " + HostPort() + " took more than 0.5 s: stopped"});
  EXPECT_NE(Server.Targets().back(), "/lyrics/101") << "nothing is asked once the budget is spent";
}

TEST_F(Search, ALongTitleLineKeepsItsLink) {
  const std::string Artist(200, 'a'), Album(200, 'b');
  // Two 200-character links make the title line longer than 255 characters.
  Server.Page("/query/normal?song=Long", "<TABLE><TR><TH>x</TH></TR><TR><TD><A HREF=\"/a\">" + Artist +
                                             "</A></TD><TD><A HREF=\"/b\">" + Album +
                                             "</A></TD><TD><A HREF=\"/lyrics/long\">Long</A></TD></TR></TABLE>");
  Server.Page("/lyrics/long", "Words<BR>\n");
  ASSERT_EQ(Run("Long"), SearchDone);
  ASSERT_EQ(Host.TitleLists.size(), 1u);
  ASSERT_GT(Host.TitleLists[0][0].size(), 255u);
  EXPECT_EQ(Server.Targets().back(), "/lyrics/long");
  EXPECT_EQ(Result.FoundArtist, Artist);
  EXPECT_EQ(Result.FoundAlbum, Album);
  EXPECT_EQ(Result.FoundTitle, "Long");
  EXPECT_EQ(Result.LyricsText, "Words\r\n");
}

TEST_F(Search, LyricsLongerThanTheBoxAreCutAtALineWithAWarning) {
  ServeBlueSky();
  std::string Page;
  for (int I = 0; Page.size() < 270000; ++I) Page += "Line " + std::to_string(I) + std::string(50, '.') + "<BR>\n";
  Server.Page("/lyrics/101", Page);
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  const std::string Whole = ExtractLyrics(Page);
  ASSERT_GT(Whole.size(), kMaxLyricsText);
  EXPECT_LE(Result.LyricsText.size(), kMaxLyricsText);
  EXPECT_GT(Result.LyricsText.size(), kMaxLyricsText - 100);
  // What is kept is the start of the full text, ending at a line break.
  EXPECT_EQ(Whole.compare(0, Result.LyricsText.size(), Result.LyricsText), 0) << "the lines from the start";
  EXPECT_EQ(Result.LyricsText.substr(Result.LyricsText.size() - 2), "\r\n") << "whole lines";
  EXPECT_EQ(Host.Warnings, TLines{"The lyrics found have " + std::to_string(Whole.size()) +
                                  " characters, more than the 99999 the lyrics box takes: only the first " +
                                  std::to_string(Result.LyricsText.size()) + " were taken."});
  EXPECT_TRUE(Host.Errors.empty());
}

// Both servers hold the same pages. Each search must reach only the site it is given, with nothing
// cached from the previous one.
TEST_F(Search, EverySearchAsksOnlyTheSiteItIsGiven) {
  TTestServer Other;
  const TLyricsSite OtherSite{Other.Base()};
  ServeBlueSky();
  ServeBlueSky(Other);
  const TLines All = {kQuery, kQuery + "&page=2", kQuery + "&page=3", "/lyrics/101"};
  ASSERT_EQ(GetLyricsFromServer(Host, OtherSite, BuildQueryUrl(OtherSite, "Blue Sky", "", ""), Result), SearchDone);
  EXPECT_EQ(Other.Targets(), All);
  EXPECT_TRUE(Server.Targets().empty());
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Server.Targets(), All);
  EXPECT_EQ(Other.Targets(), All) << "the earlier site is not asked again";
  EXPECT_EQ(Result.FoundTitle, "Blue Sky");
  EXPECT_FALSE(Result.LyricsText.empty());
}

TEST_F(Search, WithoutTheLibraryNothingIsSentAndALaterSearchBindsAgain) {
  ServeBlueSky();
  // With a library name that cannot load, nothing is sent, no status is shown and the result is
  // SearchNoConnection.
  SetCurlLibraryName("libcurl-not-installed.so.4");
  EXPECT_EQ(Run("Blue Sky"), SearchNoConnection);
  EXPECT_TRUE(Server.Targets().empty());
  EXPECT_TRUE(Host.Statuses.empty());

  SetCurlLibraryName(kCurlLibraryName);
  // After the name is restored, two searches raise the load count by one, so the library is bound
  // once and then kept.
  const int Loads = WinInetLoadCount();
  EXPECT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(WinInetLoadCount(), Loads + 1) << "two searches load the library once";
}

}  // namespace
