// The search dialog and the two pickers, with the scripted desktop.
#include "guifixture.h"
#include "searchwait.h"

#include "controls/tablist.h"
#include "lyricsclient/artsel.h"
#include "lyricsclient/getlyrdlg.h"
#include "lyricsclient/songsel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace lyrics;
using namespace std::chrono_literals;

namespace {

using TLines = std::vector<std::string>;

// Picker answer that accepts whichever row is preselected and hands back the result code that
// Answer expects.
int Accept(QDialog& D) {
  D.accept();
  return D.result();
}

TEST_F(LyricsGui, SearchDialogShowsTheServerAndStartsEmpty) {
  TGetLyrics D(Sources);
  // substr(7) drops the seven characters of the base URL's scheme prefix, leaving host and port.
  // With no sources the title falls back to lyrics.invalid.
  EXPECT_EQ(D.windowTitle(), QString::fromStdString("Search Lyrics Server (" + Server.Base().substr(7) + ")"));
  EXPECT_EQ(D.Label1->text(), "Title");
  EXPECT_EQ(D.Label2->text(), "Artist");
  EXPECT_EQ(D.Label3->text(), "Album");
  EXPECT_EQ(D.Label4->text(), "Hint: Try partial TITLE name without album and without artist if search fails.");
  EXPECT_EQ(D.GetLyricsBtn->text(), "Continue");
  EXPECT_TRUE(D.GetLyricsBtn->isDefault());
  EXPECT_EQ(D.Title->nextInFocusChain(), D.Artist);
  EXPECT_EQ(D.Artist->nextInFocusChain(), D.Album);
  EXPECT_TRUE(D.LyricsText.empty() && D.FoundTitle.empty() && D.FoundArtist.empty() && D.FoundAlbum.empty());
  EXPECT_EQ(TGetLyrics(TLyricsSources{}).windowTitle(), "Search Lyrics Server (lyrics.invalid)");
}

// F12 works from any box, opens the query in the browser and sends nothing to the server. With
// every box empty the query is just "/query/normal?". "Simon & Garfunkel" becomes
// "artist=Simon+%26+Garfunkel": each space becomes a plus and the ampersand is percent-encoded.
TEST_F(LyricsGui, F12OpensTheQueryInTheBrowserAndTheDialogStays) {
  TGetLyrics D(Sources);
  D.show();
  QTest::keyClick(D.Title, Qt::Key_F12);
  D.Artist->setText("Simon & Garfunkel");
  QTest::keyClick(D.Album, Qt::Key_F12);
  ASSERT_EQ(Fake.Urls.size(), 2u);
  EXPECT_EQ(Fake.Urls[0], QString::fromStdString(Server.Base() + "/query/normal?"));
  EXPECT_EQ(Fake.Urls[1], QString::fromStdString(Server.Base() + "/query/normal?artist=Simon+%26+Garfunkel"));
  EXPECT_TRUE(D.isVisible());
  EXPECT_TRUE(D.GetLyricsBtn->isEnabled());
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(LyricsGui, ContinueRunsTheSearchThroughTheTitlePicker) {
  ServeBlueSky();
  Answer<TSongSelect>([](TSongSelect& P) {
    // Three result pages give 9 titles. Each row holds artist, album, title and link, joined by
    // tabs.
    EXPECT_EQ(P.windowTitle(), "Select Title (9 titles(s) found)");
    EXPECT_EQ(P.SongsLB->Items().Count(), 9);
    EXPECT_EQ(P.SongsLB->ItemIndex(), 0);
    EXPECT_EQ(P.SongsLB->Items()[5], "Yellow\t\tBlue Sky Yellow\t/lyrics/109");
    // KeyDown takes the key by reference, so it needs a variable. Down moves from row 0 to row 1,
    // and Return accepts that row.
    int Down = Qt::Key_Down;
    P.SongsLB->KeyDown(Down, 0);
    QTest::keyClick(P.SongsLB, Qt::Key_Return);
    return P.result();
  });
  TGetLyrics D(Sources);
  D.Title->setText("Blue Sky");
  EXPECT_EQ(RunSearch(D), QDialog::Accepted);
  // Counts only the dialogs answered by the scripted desktop, here the picker alone, since D is
  // run directly.
  EXPECT_EQ(Fake.DialogCount, 1);
  EXPECT_EQ(D.FoundTitle, "Blue Sky (Live)");
  EXPECT_EQ(D.FoundArtist, "Red River");
  EXPECT_EQ(D.FoundAlbum, "First Light");
  // Row 1 links to /lyrics/102, which the server lacks. The dialog is still accepted with that
  // row's fields, keeps the "Requesting lyrics" status and leaves Continue disabled.
  EXPECT_EQ(D.LyricsText, "") << "no such page on the server";
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, QString::fromStdString(Server.Base().substr(7) + " answered 404 Not Found"));
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
  EXPECT_EQ(D.Status->text(), "Requesting lyrics");
  EXPECT_FALSE(D.GetLyricsBtn->isEnabled());
  EXPECT_EQ(Server.Targets().back(), "/lyrics/102");
}

TEST_F(LyricsGui, EnterInTheDialogPressesContinue) {
  ServeBlueSky();
  Answer<TSongSelect>(Accept);
  TGetLyrics D(Sources);
  D.Title->setText("Blue Sky");
  D.show();
  // Continue is the default button, so Return starts the search. The search runs without blocking,
  // so it is already going right after the key and is awaited for up to 20 s.
  QTest::keyClick(&D, Qt::Key_Return);
  EXPECT_TRUE(D.Searching());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !D.Searching(); }, 20000));
  EXPECT_EQ(D.result(), QDialog::Accepted);
  EXPECT_EQ(D.FoundTitle, "Blue Sky");
  EXPECT_FALSE(D.LyricsText.empty());
}

// Records the text of a label each time it is painted.
struct TPaintLog : QObject {
  explicit TPaintLog(QLabel* L) : Label(L) { L->installEventFilter(this); }
  // Returns false so the paint still happens; the filter only records.
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) Texts << Label->text();
    return false;
  }
  QLabel* Label;
  QStringList Texts;
};
// Global because the picker handler is registered before PaintLog exists and so cannot capture it.
TPaintLog* StatusPaints = nullptr;

TEST_F(LyricsGui, StatusLineIsPaintedWhileTheSearchRuns) {
  // The result pages come in slowly: the window paints the count as it grows.
  const std::string P1 = TTestServer::ReadPage("titles_p1.html");
  // Page 1 arrives in small pieces spaced 20 ms apart, slowly enough for the status to be painted
  // several times.
  Server.Trickle(kQuery, P1, 20ms, 100);
  // Raised timeouts keep the slow page from counting as a stall.
  SetInternetTimeouts(2000ms, 10s);
  Server.File(kQuery + "&page=2", "titles_p2.html");
  Server.File(kQuery + "&page=3", "titles_p3.html");
  Server.File("/lyrics/101", "lyrics_101.html");
  QStringList PaintedAtThePicker;
  Answer<TSongSelect>([&](TSongSelect& P) {
    PaintedAtThePicker = StatusPaints->Texts;
    return Accept(P);
  });
  TGetLyrics D(Sources);
  D.Title->setText("Blue Sky");
  D.show();
  // Lets the shown window paint once before the log is installed, so the first logged text is the
  // search's own status.
  QCoreApplication::processEvents();
  TPaintLog PaintLog(D.Status);
  StatusPaints = &PaintLog;
  EXPECT_EQ(RunSearch(D), QDialog::Accepted);
  // Only distinct byte counts are kept. At least three different ones prove the label was
  // repainted while page 1 was still arriving, not only after it ended.
  QStringList Counts = PaintLog.Texts.filter(QRegularExpression("^Getting page 1, \\d+ bytes$"));
  Counts.removeDuplicates();
  EXPECT_GE(Counts.size(), 3) << "painted while page 1 came in: " << PaintLog.Texts.join(" | ").toStdString();
  EXPECT_EQ(PaintLog.Texts.first(), "Requesting list ...");
  ASSERT_FALSE(PaintedAtThePicker.isEmpty());
  EXPECT_EQ(PaintedAtThePicker.last(), "Select Title...");
  EXPECT_EQ(PaintLog.Texts.last(),
            "Getting lyrics ..." + QString::number(TTestServer::ReadPage("lyrics_101.html").size()) + " bytes");
  EXPECT_FALSE(D.LyricsText.empty());
}

// Closing the dialog while a page trickles in: the request is aborted at
// once and nothing of the search is taken or told afterwards.
struct TCloseRow {
  const char* Name;
  std::function<void(TGetLyrics&)> Close;
};
void PrintTo(const TCloseRow& R, std::ostream* Os) { *Os << R.Name; }

class CloseWhileSearching : public LyricsGui, public ::testing::WithParamInterface<TCloseRow> {};

// Page 1 trickles at one byte a second. Closing must hide and reject the dialog at once and stop
// the search. Once the dialog is destroyed, the server must see the client close the request after
// fewer than 10 bytes, long before the page ends.
TEST_P(CloseWhileSearching, TakesNothing) {
  SetInternetTimeouts(2000ms, 10s);  // the trickle is no stall
  const std::string P1 = TTestServer::ReadPage("titles_p1.html");
  Server.Trickle(kQuery, P1, 1000ms);  // one byte a second
  {
    TGetLyrics D(Sources);
    D.Title->setText("Blue Sky");
    D.show();
    D.GetLyricsBtn->click();
    // Waits until bytes are arriving, so the close hits a transfer in progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return D.Status->text().startsWith("Getting page 1, "); }, 10000));
    GetParam().Close(D);
    EXPECT_FALSE(D.isVisible());
    EXPECT_EQ(D.result(), QDialog::Rejected);
    EXPECT_FALSE(D.Searching());
    // Gives any late result 300 ms to arrive; none may reach the found fields.
    QTest::qWait(300);  // whatever the search might still post
    EXPECT_TRUE(D.LyricsText.empty() && D.FoundTitle.empty());
  }  // the dialog ends, its search with it
  ASSERT_TRUE(Server.WaitForEnd(0, 5000ms)) << "the request ends with the dialog";
  const auto Log = Server.Requests();
  EXPECT_TRUE(Log[0].ClientClosed) << "the client aborted the request";
  EXPECT_LT(Log[0].Sent, 10u) << "long before the page was through";
  EXPECT_EQ(Log.size(), 1u);
  // gtest builds the streamed text only when the expectation fails, so Messages[0] is read only
  // when a message exists.
  EXPECT_TRUE(Fake.Messages.empty()) << Fake.Messages[0].Text.toStdString();
  EXPECT_EQ(Fake.DialogCount, 0) << "no picker";
}

// Three ways to close: the Cancel button, Escape in the Title box, and closing the window.
INSTANTIATE_TEST_SUITE_P(Rows, CloseWhileSearching,
                         ::testing::Values(TCloseRow{"CancelButton", [](TGetLyrics& D) { D.BitBtn3->click(); }},
                                           TCloseRow{"Escape",
                                                     [](TGetLyrics& D) { QTest::keyClick(D.Title, Qt::Key_Escape); }},
                                           TCloseRow{"WindowClosed", [](TGetLyrics& D) { D.close(); }}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LyricsGui, F12WhileSearchingOnlyOpensTheBrowser) {
  SetInternetTimeouts(2000ms, 10s);
  Server.Trickle(kQuery, TTestServer::ReadPage("titles_p1.html"), 1000ms);
  TGetLyrics D(Sources);
  D.Title->setText("Blue Sky");
  D.show();
  D.GetLyricsBtn->click();
  ASSERT_TRUE(D.Searching());
  QTest::keyClick(D.Title, Qt::Key_F12);
  EXPECT_EQ(Fake.Urls.size(), 1u);
  // F12 during a search only adds one URL; Continue stays disabled and the search goes on.
  EXPECT_FALSE(D.GetLyricsBtn->isEnabled()) << "no second search";
  EXPECT_TRUE(D.Searching());
  // Ends the running search before D is destroyed.
  D.reject();
}

TEST_F(LyricsGui, AFailedRequestIsAnErrorBoxAndTheDialogStays) {
  // Nothing listens on port 1 of the loopback address, so the connection is refused. The error box
  // names host and port, the dialog stays open with Continue enabled again, and no picker appears.
  TGetLyrics D(TLyricsSources{TLyricsSite{"http://127.0.0.1:1"}});
  D.Title->setText("Blue Sky");
  D.show();
  RunSearch(D);
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Cannot connect to 127.0.0.1:1: connection refused");
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
  EXPECT_TRUE(D.isVisible());
  EXPECT_TRUE(D.GetLyricsBtn->isEnabled());
  EXPECT_EQ(Fake.DialogCount, 0);
}

TEST_F(LyricsGui, LyricsTooLongForTheBoxAreCutWithAWarning) {
  ServeBlueSky();
  std::string Page;
  // Builds "Line N<BR>" lines until the page holds at least 150000 bytes.
  for (int I = 0; Page.size() < 150000; ++I) Page += "Line " + std::to_string(I) + "<BR>\n";
  Server.Page("/lyrics/101", Page);
  Answer<TSongSelect>(Accept);
  TGetLyrics D(Sources);
  D.Title->setText("Blue Sky");
  EXPECT_EQ(RunSearch(D), QDialog::Accepted);
  // The text is cut to at most kMaxLyricsText and still ends with CRLF, and one warning explains
  // the cut.
  EXPECT_LE(D.LyricsText.size(), kMaxLyricsText);
  EXPECT_EQ(D.LyricsText.substr(D.LyricsText.size() - 2), "\r\n");
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Warning);
  EXPECT_TRUE(Fake.Messages[0].Text.contains("the lyrics box takes")) << Fake.Messages[0].Text.toStdString();
}

TEST_F(LyricsGui, EscapeClosesWithCancel) {
  TGetLyrics D(Sources);
  D.show();
  QTest::keyClick(D.Title, Qt::Key_Escape);
  EXPECT_FALSE(D.isVisible());
  EXPECT_EQ(D.result(), QDialog::Rejected);
  // Escape before any search sends no request.
  EXPECT_TRUE(Server.Requests().empty());
}

// With only the artist "B" given, the server returns an artist list. Picking row 1 with Get Titles
// writes that name into the Artist box and fetches the artist's titles, so two dialogs are
// answered.
TEST_F(LyricsGui, ArtistChoiceFillsTheArtistBox) {
  Server.File("/query/normal?artist=B", "artists.html");
  Server.File("/artist/2/titles?x=1", "artist_titles.html");
  Answer<TArtistSelect>([](TArtistSelect& P) {
    EXPECT_EQ(P.windowTitle(), "Select Artist (4 found)");
    P.ArtistsLB->SetItemIndex(1);
    P.BitBtn2->click();
    return P.result();
  });
  Answer<TSongSelect>(Accept);
  TGetLyrics D(Sources);
  D.Artist->setText("B");
  RunSearch(D);
  EXPECT_EQ(D.Artist->text(), "Bert Blue");
  EXPECT_EQ(D.FoundTitle, "Morning");
  EXPECT_EQ(Fake.DialogCount, 2);
}

TEST_F(LyricsGui, CancelledPickerLeavesTheDialogForAnotherTry) {
  ServeBlueSky();
  TGetLyrics D(Sources);
  D.Title->setText("Blue Sky");
  D.show();
  // No picker answer is registered here, so the picker is rejected. The dialog stays usable with a
  // cleared status and no message.
  RunSearch(D);  // the picker is rejected
  EXPECT_TRUE(D.isVisible());
  EXPECT_TRUE(D.GetLyricsBtn->isEnabled());
  EXPECT_EQ(D.Status->text(), "");
  EXPECT_TRUE(Fake.Messages.empty());
  RunSearch(D);
  // Nothing is kept from the first run: the second run fetches all three pages again, six requests
  // in all.
  const TLines Pages = {kQuery, kQuery + "&page=2", kQuery + "&page=3"};
  TLines Twice = Pages;
  Twice.insert(Twice.end(), Pages.begin(), Pages.end());
  EXPECT_EQ(Server.Targets(), Twice) << "the whole search again from page 1";
}

TEST_F(LyricsGui, NoTitlesFoundIsAnErrorBox) {
  Server.Page("/query/normal?song=Nothing", "<HTML>nothing</HTML>");
  TGetLyrics D(Sources);
  D.Title->setText("Nothing");
  RunSearch(D);
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "No Titles Found !");
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
  // A plain error box with only OK. The dialog is not accepted, and Continue stays enabled for
  // another try.
  EXPECT_EQ(Fake.Messages[0].Buttons, ui::TMsgButtons::OK);
  EXPECT_TRUE(D.GetLyricsBtn->isEnabled());
  EXPECT_NE(D.result(), QDialog::Accepted);
}

TEST_F(LyricsGui, WithoutTheLibraryTheQueryGoesToTheBrowser) {
  ServeBlueSky();
  // With a library name that cannot be loaded, the search cannot run in the program. The query URL
  // goes to the browser instead, the dialog is accepted with no lyrics, and the server gets no
  // request.
  SetCurlLibraryName("libcurl-not-installed.so.4");
  TGetLyrics D(Sources);
  D.Title->setText("Blue Sky");
  RunSearch(D);
  EXPECT_EQ(Fake.Urls, std::vector<QString>{QString::fromStdString(Server.Base() + kQuery)});
  EXPECT_EQ(D.result(), QDialog::Accepted);
  EXPECT_TRUE(D.LyricsText.empty());
  EXPECT_TRUE(Server.Requests().empty());
  EXPECT_EQ(Fake.DialogCount, 0);
}

// ---- Pickers.

TLines Lines(int N) {
  TLines L;
  // Each of the N lines differs in its artist and link, so a test can tell which row came back.
  for (int I = 0; I < N; ++I) L.push_back("Artist " + std::to_string(I) + "\tAlbum\tTitle\t/l/" + std::to_string(I));
  return L;
}

TEST_F(LyricsGui, PickersLayout) {
  Answer<TSongSelect>([](TSongSelect& P) {
    EXPECT_EQ(P.windowTitle(), "Select Title (12 titles(s) found)");
    const THeaderStrings& S = P.TabLBHeader1->Sections();
    EXPECT_EQ(S.Captions(), (QStringList{"Artist", "Album", "Title"}));
    // The three widths add up to 166 + 218 + 335 = 719, the width of the artist picker's single
    // column.
    EXPECT_EQ(S.Width(0), 166);
    EXPECT_EQ(S.Width(1), 218);
    EXPECT_EQ(S.Width(2), 335);
    EXPECT_EQ(P.SongsLB->Header(), P.TabLBHeader1);
    // The row height is the font height times 1.3, rounded: a font height of -13 gives 16.9, which
    // rounds to 17.
    EXPECT_EQ(P.SongsLB->ItemHeight(), static_cast<int>(std::nearbyint(std::abs(P.SongsLB->Font().Height()) * 1.3)));
    EXPECT_EQ(P.SongsLB->SortByTab(), 0);
    EXPECT_FALSE(P.SongsLB->MultiSelect());
    EXPECT_EQ(P.BitBtn2->text(), "Get Lyrics");
    EXPECT_TRUE(P.BitBtn2->isDefault());
    EXPECT_EQ(P.size(), QSize(745, 440));
    return int(QDialog::Rejected);
  });
  // A rejected picker returns an empty string.
  EXPECT_EQ(SelectTitle(Lines(12)), "");
  Answer<TArtistSelect>([](TArtistSelect& P) {
    EXPECT_EQ(P.windowTitle(), "Select Artist (3 found)");
    EXPECT_EQ(P.TabLBHeader1->Sections().Captions(), QStringList{"Artist"});
    EXPECT_EQ(P.TabLBHeader1->Sections().Width(0), 719);
    EXPECT_EQ(P.BitBtn2->text(), "Get Titles");
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(SelectArtist({"A\t/a", "B\t/b", "C\t/c"}), "");
  EXPECT_EQ(Fake.DialogCount, 2);
}

struct TPickRow {
  const char* Name;
  // Act drives the picker; Line is the string SelectTitle must return.
  std::function<void(TSongSelect&)> Act;
  std::string Line;
};
void PrintTo(const TPickRow& R, std::ostream* Os) { *Os << R.Name; }

class PickerAnswers : public LyricsGui, public ::testing::WithParamInterface<TPickRow> {};

TEST_P(PickerAnswers, GiveTheLineOfTheRowOrNothing) {
  Answer<TSongSelect>([](TSongSelect& P) {
    P.show();
    // Until the list is laid out, rows have no position, so RowAt and mouse clicks would miss.
    QCoreApplication::processEvents();  // lays the list out
    GetParam().Act(P);
    return P.result();
  });
  EXPECT_EQ(SelectTitle(Lines(5)), GetParam().Line);
}

// Y of the middle of visible row R.
int RowY(TStringsTabLB* L, int R) {
  // Scans down at x = 20 for the first pixel of row R and adds half a row: if row 3 starts at Y =
  // 60 with rows 17 high, this gives 68. It returns -1 when the row is not visible.
  for (int Y = 0; Y < L->height(); ++Y)
    if (L->RowAt(20, Y) == R) return Y + L->ItemHeight() / 2;
  return -1;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PickerAnswers,
    ::testing::Values(TPickRow{"EnterTakesTheFirstRow",
                               [](TSongSelect& P) { QTest::keyClick(P.SongsLB, Qt::Key_Return); }, Lines(5)[0]},
                      TPickRow{"EnterTakesTheHighlightedRow",
                               [](TSongSelect& P) {
                                 QTest::keyClick(P.SongsLB, Qt::Key_Down);
                                 QTest::keyClick(P.SongsLB, Qt::Key_Down);
                                 // Two Down presses move from the preselected row 0 to row 2. The
                                 // keypad Enter accepts just as Return does.
                                 QTest::keyClick(P.SongsLB, Qt::Key_Enter);
                               },
                               Lines(5)[2]},
                      TPickRow{"DoubleClickTakesThatRow",
                               [](TSongSelect& P) {
                                 // The first press picks the row, the double click closes.
                                 const QPoint At(20, RowY(P.SongsLB, 3));
                                 // The single click selects the row, and the double click then
                                 // accepts it.
                                 QTest::mouseClick(P.SongsLB, Qt::LeftButton, {}, At);
                                 QTest::mouseDClick(P.SongsLB, Qt::LeftButton, {}, At);
                               },
                               Lines(5)[3]},
                      TPickRow{"GetLyricsButton",
                               [](TSongSelect& P) {
                                 // Selects the last of the five rows.
                                 P.SongsLB->SetItemIndex(4);
                                 P.BitBtn2->click();
                               },
                               Lines(5)[4]},
                      TPickRow{"EscapeCancels", [](TSongSelect& P) { QTest::keyClick(P.SongsLB, Qt::Key_Escape); }, ""},
                      TPickRow{"CancelButton", [](TSongSelect& P) { P.BitBtn3->click(); }, ""},
                      TPickRow{"NoRowSelected",
                               [](TSongSelect& P) {
                                 // -1 leaves no row selected, so Get Lyrics returns an empty
                                 // string.
                                 P.SongsLB->SetItemIndex(-1);
                                 P.BitBtn2->click();
                               },
                               ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
