// The whole search against the local test server, with a host that records
// what the dialog would show and answers the pickers.
#include "lyricsclient/getlyr.h"
#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/wininet.h"
#include "testserver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lyrics;
using namespace std::chrono_literals;

namespace {

using TLines = std::vector<std::string>;

struct TRecordingHost : TSearchHost {
  TLines Statuses, Artists, Errors;
  std::vector<TLines> ArtistLists, TitleLists;
  // Pickers answer the line at these indexes (-1: cancel).
  int ArtistPick = 0, TitlePick = 0;

  void ShowStatus(const std::string& Text) override { Statuses.push_back(Text); }
  void ShowArtist(const std::string& Artist) override { Artists.push_back(Artist); }
  std::string SelectArtist(const TLines& Lines) override {
    ArtistLists.push_back(Lines);
    return ArtistPick < 0 ? std::string() : Lines.at(static_cast<std::size_t>(ArtistPick));
  }
  std::string SelectTitle(const TLines& Lines) override {
    TitleLists.push_back(Lines);
    return TitlePick < 0 ? std::string() : Lines.at(static_cast<std::size_t>(TitlePick));
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
};

const std::string kQuery = "/query/normal?song=Blue+Sky";

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    UnbindWinInet();
    SetCurlLibraryName(kCurlLibraryName);
    SetInternetTimeouts(2000ms, 300ms);
  }
  void TearDown() override {
    SetInternetTimeouts(0ms, 0ms);
    SetCurlLibraryName(kCurlLibraryName);
  }
  void ServeBlueSky() { ServeBlueSky(Server); }
  static void ServeBlueSky(TTestServer& S) {
    S.File(kQuery, "titles_p1.html");
    S.File(kQuery + "&page=2", "titles_p2.html");
    S.File(kQuery + "&page=3", "titles_p3.html");
    S.File("/lyrics/101", "lyrics_101.html");
  }
  std::uint8_t Run(const std::string& Title, const std::string& Artist = "", const std::string& Album = "") {
    return GetLyricsFromServer(Host, Site, BuildQueryUrl(Site, Title, Artist, Album), Result);
  }

  TTestServer Server;
  const TLyricsSite Site{Server.Base()};
  TRecordingHost Host;
  TSearchResult Result;
};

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

TEST_F(Search, ReadsEveryResultPageThenTheChosenLyrics) {
  ServeBlueSky();
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Server.Targets(), (TLines{kQuery, kQuery + "&page=2", kQuery + "&page=3", "/lyrics/101"}));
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
  int Page = 0;
  std::size_t I = 1;
  for (; I < S.size() && S[I].rfind("Getting page ", 0) == 0; ++I) {
    const std::string Prefix = "Getting page " + std::to_string(Page) + ", ";
    if (S[I].rfind(Prefix, 0) != 0) ++Page;
    const std::size_t Bytes = std::stoul(S[I].substr(S[I].find(", ") + 2));
    EXPECT_GE(Bytes, Total);
    EXPECT_LE(Bytes - Total, 1459u);
    EXPECT_EQ(S[I], "Getting page " + std::to_string(Page) + ", " + std::to_string(Bytes) + " bytes");
    Total = Bytes;
  }
  EXPECT_EQ(Page, 3);
  EXPECT_EQ(Total, P1 + P2 + P3);
  ASSERT_LT(I + 3, S.size());
  EXPECT_EQ(S[I], "Select Title...");
  EXPECT_EQ(S[I + 1], "Requesting lyrics");
  EXPECT_EQ(S[I + 2], "Getting lyrics ...");
  EXPECT_EQ(S.back(), "Getting lyrics ..." + std::to_string(Lyr) + " bytes");
  for (std::size_t J = I + 3; J < S.size(); ++J) EXPECT_EQ(S[J].rfind("Getting lyrics ...", 0), 0u) << S[J];
}

TEST_F(Search, EmptyAlbumKeepsTheOtherFieldsInPlace) {
  ServeBlueSky();
  Host.TitlePick = 5;  // Yellow, no album
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Result.FoundArtist, "Yellow");
  EXPECT_EQ(Result.FoundAlbum, "");
  EXPECT_EQ(Result.FoundTitle, "Blue Sky Yellow");
  EXPECT_EQ(Server.Targets().back(), "/lyrics/109");
  EXPECT_EQ(Result.LyricsText, "") << "the site answered 404";
}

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
  EXPECT_EQ(Host.Artists, TLines{"Bert Blue"});
  ASSERT_EQ(Host.TitleLists.size(), 1u);
  EXPECT_EQ(Host.TitleLists[0],
            (TLines{"Bert Blue\tBlue Hour\tMorning\t/lyrics/bb1", "Bert Blue\tBlue Hour\tEvening\t/lyrics/bb2"}));
  EXPECT_EQ(Server.Targets(), (TLines{"/query/normal?artist=B", "/artist/2/titles?x=1", "/lyrics/bb2"}));
  EXPECT_EQ(Result.FoundTitle, "Evening");
  EXPECT_EQ(Result.LyricsText, "Evening comes\r\n");
}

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
  Server.Page("/artist/1/titles?x=1", "<TABLE><TR><TH>x</TH></TR></TABLE>");
  EXPECT_EQ(Run("", "B"), SearchNoTitle);
  EXPECT_EQ(Host.Errors.size(), 2u);
}

TEST_F(Search, CancelledPickersEndTheSearchQuietly) {
  ServeBlueSky();
  Host.TitlePick = -1;
  EXPECT_EQ(Run("Blue Sky"), SearchNoTitle);
  EXPECT_EQ(Host.Statuses.back(), "");
  EXPECT_TRUE(Host.Errors.empty());
  EXPECT_EQ(Server.Targets().size(), 3u) << "no lyrics page";

  Server.ClearLog();
  Server.File("/query/normal?artist=B", "artists.html");
  Host.ArtistPick = -1;
  EXPECT_EQ(Run("", "B"), SearchNoTitle);
  EXPECT_TRUE(Host.Errors.empty());
  EXPECT_TRUE(Host.Artists.empty());
  EXPECT_EQ(Server.Targets(), TLines{"/query/normal?artist=B"});
}

TEST_F(Search, APageThatCannotBeOpenedEndsTheListAndTheSession) {
  ServeBlueSky();
  Server.Drop(kQuery + "&page=2");
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  ASSERT_EQ(Host.TitleLists.size(), 1u);
  EXPECT_EQ(Host.TitleLists[0], TLines(kBlueSkyTitles.begin(), kBlueSkyTitles.begin() + 6));
  EXPECT_EQ(Server.Targets(), (TLines{kQuery, kQuery + "&page=2"})) << "later requests fail without the server";
  EXPECT_EQ(Result.FoundTitle, "Blue Sky");
  EXPECT_EQ(Result.LyricsText, "");
}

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

TEST_F(Search, NeverEndingPageIsCutAtItsLimit) {
  Server.Endless("/query/normal?song=Endless");
  EXPECT_EQ(Run("Endless"), SearchNoTitle);
  EXPECT_EQ(Host.Errors, TLines{"No Titles Found !"}) << "the table never ends, so the page adds nothing";
  ASSERT_GE(Host.Statuses.size(), 2u);
  const std::string& Last = Host.Statuses[Host.Statuses.size() - 2];
  ASSERT_EQ(Last.rfind("Getting page 1, ", 0), 0u) << Last;
  const std::size_t Bytes = std::stoul(Last.substr(16));
  EXPECT_GE(Bytes, kMaxPageBytes);
  EXPECT_LT(Bytes, kMaxPageBytes + kReadSize);
  EXPECT_EQ(Server.Targets().size(), 1u);
}

TEST_F(Search, StalledServerEndsTheSearch) {
  Server.Silent("/query/normal?song=Silent");
  EXPECT_EQ(Run("Silent"), SearchNoTitle);
  EXPECT_EQ(Host.Errors, TLines{"No Titles Found !"});

  // A lyrics page that stops half-way gives what came.
  ServeBlueSky();
  const std::string Lyrics = TTestServer::ReadPage("lyrics_101.html");
  const std::size_t Cut = Lyrics.find("Greater");
  Server.Stall("/lyrics/101", Lyrics, Cut);
  Host.Errors.clear();
  ASSERT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Result.LyricsText, "First line of the song\r\n\r\n");
}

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
  SetCurlLibraryName("libcurl-not-installed.so.4");
  EXPECT_EQ(Run("Blue Sky"), SearchNoConnection);
  EXPECT_TRUE(Server.Targets().empty());
  EXPECT_TRUE(Host.Statuses.empty());

  SetCurlLibraryName(kCurlLibraryName);
  const int Loads = WinInetLoadCount();
  EXPECT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(Run("Blue Sky"), SearchDone);
  EXPECT_EQ(WinInetLoadCount(), Loads + 1) << "two searches load the library once";
}

}  // namespace
