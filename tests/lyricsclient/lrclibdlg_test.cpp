// The LRCLIB search and publish dialogs and the search command with its
// choice of source, driven headless against the fake service: what the table
// and the preview show, what is taken, every failure in the status line, the
// question about the tags, and the publish handshake.
#include "../common/fakeui.h"
#include "fakelrclib.h"
#include "lyricsclient/getlyrdlg.h"
#include "lyricsclient/lrclibdlg.h"
#include "lyricsclient/lrclibpublish.h"
#include "lyricsclient/searchcommand.h"
#include "support/codepage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <memory>

using namespace lyrics;
using TScript = TFakeLrclib::TScript;
using namespace std::chrono_literals;

namespace {

// The stamps have fractions and the last one has no text. The preview test expects 04.70 to round
// to 00:05 and 09.50 to 00:10, and the empty last line to be dropped.
const char* const kSynced = "[00:04.70] Boats\n[00:09.50] Sail\n[00:12.00] ";

class LrclibGui : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    Service.Add({1, "Blue Sky", "Red River", "Live", 240, false, "Far\nAway", "[00:01.00] Far"});
    Service.Add({2, "Blue Sky", "Red River", "First Light", 187.2, false, "Boats\nSail", kSynced});
    Service.Add({3, "Blue Sky", "Someone Else", "", 187, false, "Other words", std::nullopt});
    Sources.Lrclib = lrclib::TServer{Service.Base()};
  }
  void TearDown() override { SetAnsiCodePage(0); }

  // Fills the boxes, searches, and waits until the search ended.
  static void Search(TLrclibSearch& D, const QString& Title, const QString& Artist = {}, const QString& Album = {}) {
    D.Title->setText(Title);
    D.Artist->setText(Artist);
    D.Album->setText(Album);
    D.SearchBtn->click();
    // The worker gets up to 10 s. An ASSERT inside a void helper leaves only the helper, so the
    // calling test goes on after a failed wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !D.Searching(); }, 10000));
  }
  // Collects the text of every cell in row R; each cell must hold an item, or item() is null.
  static QStringList Row(const QTableWidget* T, int R) {
    QStringList L;
    for (int C = 0; C < T->columnCount(); ++C) L << T->item(R, C)->text();
    return L;
  }

  TFakeUi Fake;
  TFakeLrclib Service;
  TLyricsSources Sources;
};

// The track is 187 s, shown as 3:07. The artist filter keeps ids 1 and 2. Id 2 at 187.2 s lies
// within 2 s of the track, so row 1 is selected over row 0 at 240 s. Spaces in the query go out as
// %20.
TEST_F(LrclibGui, TableSelectsTheBestRecordAndPreviewsItsSyncedLyrics) {
  TLrclibSearch D(Sources, 187.0);
  EXPECT_EQ(D.Length->text(), "Track length: 3:07");
  EXPECT_FALSE(D.TakeSyncedBtn->isEnabled()) << "nothing to take before a search";
  Search(D, "Blue Sky", "Red River");
  ASSERT_EQ(D.Table->rowCount(), 2) << "the artist filters";
  EXPECT_EQ(Row(D.Table, 0), (QStringList{"Red River", "Live", "Blue Sky", "4:00", "yes", ""}));
  EXPECT_EQ(Row(D.Table, 1), (QStringList{"Red River", "First Light", "Blue Sky", "3:07", "yes", ""}));
  EXPECT_EQ(D.Selected(), 1) << "the record within 2 s of the track";
  EXPECT_EQ(D.Preview->toPlainText(), "[00:05]Boats\n[00:10]Sail") << "rounded, blank dropped, end mark dropped";
  EXPECT_EQ(D.Status->text(), "\"Blue Sky\" by Red River (id 2): synced lyrics");
  EXPECT_TRUE(D.TakeSyncedBtn->isEnabled());
  EXPECT_TRUE(D.TakePlainBtn->isEnabled());
  EXPECT_EQ(Service.Requests().back().Target, "/api/search?track_name=Blue%20Sky&artist_name=Red%20River");

  // Taking the synced lyrics accepts the dialog and copies the preview's lines and the chosen
  // record's title, artist and album.
  D.TakeSyncedBtn->click();
  EXPECT_EQ(D.result(), QDialog::Accepted);
  EXPECT_EQ(D.LyricsLines, (QStringList{"[00:05]Boats", "[00:10]Sail"}));
  EXPECT_EQ(D.FoundTitle, "Blue Sky");
  EXPECT_EQ(D.FoundArtist, "Red River");
  EXPECT_EQ(D.FoundAlbum, "First Light");
}

// 1e9 s is 16666666 min 40 s, so the length column needs its widest text. show() is needed so the
// header has real sizes. The three numeric columns size to their contents and the three name
// columns stretch, so after widening the header must span the viewport exactly.
TEST_F(LrclibGui, TheColumnsFitTheirTextsAndFollowTheWindow) {
  Service.Add({7, "Long Night", "Red River", "", 1e9, false, "Dark", std::nullopt});
  TLrclibSearch D(Sources, 187);
  D.show();
  Search(D, "Long Night");
  ASSERT_EQ(D.Table->rowCount(), 1);
  QHeaderView* H = D.Table->horizontalHeader();
  ASSERT_EQ(D.Table->item(0, 3)->text(), "16666666:40");
  EXPECT_GE(H->sectionSize(3), D.Table->fontMetrics().horizontalAdvance("16666666:40")) << "the whole length shows";
  for (int C : {3, 4, 5}) EXPECT_EQ(H->sectionResizeMode(C), QHeaderView::ResizeToContents);
  for (int C : {0, 1, 2}) EXPECT_EQ(H->sectionResizeMode(C), QHeaderView::Stretch);
  D.resize(D.width() + 200, D.height());
  // Lets the resize and the relayout run before the header is measured.
  QCoreApplication::processEvents();
  EXPECT_EQ(H->length(), D.Table->viewport()->width()) << "the names take the new width";
}

// A length of 0 shows as unknown. Id 3 has no synced text, so only plain can be taken. Id 4 is
// instrumental with no text, so both take buttons stay off. In id 5 the é fits code page 1252 but
// the heart does not, so it previews as '?' and the status counts one such character.
TEST_F(LrclibGui, PlainOnlyInstrumentalAndTheCodePage) {
  Service.Add({4, "Quiet", "Red River", "", 100, true, std::nullopt, std::nullopt});
  Service.Add({5, "Café", "Red River", "", 100, false, "Café ♥", std::nullopt});
  TLrclibSearch D(Sources, 0);
  EXPECT_EQ(D.Length->text(), "Track length: unknown");
  Search(D, "Blue Sky", "Someone");
  ASSERT_EQ(D.Table->rowCount(), 1);
  EXPECT_EQ(D.Preview->toPlainText(), "Other words");
  EXPECT_FALSE(D.TakeSyncedBtn->isEnabled());
  EXPECT_TRUE(D.TakePlainBtn->isEnabled());
  EXPECT_EQ(D.Status->text(), "\"Blue Sky\" by Someone Else (id 3): plain lyrics only");

  Search(D, "Quiet");
  ASSERT_EQ(D.Table->rowCount(), 1);
  EXPECT_EQ(Row(D.Table, 0).last(), "yes");
  EXPECT_TRUE(D.Preview->toPlainText().isEmpty());
  EXPECT_FALSE(D.TakeSyncedBtn->isEnabled());
  EXPECT_FALSE(D.TakePlainBtn->isEnabled());
  EXPECT_EQ(D.Status->text(), "\"Quiet\" by Red River (id 4): instrumental, nothing to insert");

  Search(D, "Café");
  EXPECT_EQ(D.Preview->toPlainText(), "Café ?") << "as the tag's code page holds it";
  EXPECT_EQ(D.Status->text(),
            "\"Café\" by Red River (id 5): plain lyrics only; 1 character(s) not in code page 1252 "
            "show as ?");
  D.TakePlainBtn->click();
  EXPECT_EQ(D.LyricsLines, QStringList{"Café ?"});
  EXPECT_EQ(D.FoundTitle, "Café");
}

// Each row scripts exactly one answer for /api/search and searches again in the same dialog. Every
// failure must land in the status line with Search enabled again and nothing to take. The 5 MiB
// body passes the 4 MiB cap named in the expected text.
TEST_F(LrclibGui, EveryFailureInTheStatusLineAndTheDialogStays) {
  const std::string Host = lrclib::TServer{Service.Base()}.Host();
  struct {
    const char* Name;
    TScript Script;
    QString Status;
  } const Rows[] = {
      {"Empty", TScript::Reply(200, "[]"), "No lyrics on LRCLIB for \"Blue Sky\""},
      {"Refused", TScript::Reply(400, R"({"name":"ValidationError","message":"track_name is too long"})"),
       "LRCLIB refused the request: track_name is too long"},
      {"ServerError", TScript::Reply(500, "oops"),
       QString::fromStdString(Host + " answered 500 Internal Server Error")},
      {"NotJson", TScript::Reply(200, "<html>"),
       QString::fromStdString(Host + " sent an answer that is not the expected JSON (no JSON)")},
      {"TooLarge", TScript::Reply(200, std::string(5 * 1024 * 1024, ' ')),
       QString::fromStdString(Host + " sent more than 4 MiB")},
  };
  TLrclibSearch D(Sources, 187);
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    Service.Script("/api/search", R.Script.Only(1));
    Search(D, "Blue Sky");
    EXPECT_EQ(D.Status->text(), R.Status);
    EXPECT_TRUE(D.SearchBtn->isEnabled());
    EXPECT_FALSE(D.TakeSyncedBtn->isEnabled());
  }
  EXPECT_EQ(D.result(), 0) << "still open";

  // The inner TFakeLrclib is destroyed at the closing brace, so its address refuses connections.
  // The copy of Sources keeps every other setting.
  TLyricsSources Gone = Sources;
  {
    TFakeLrclib Closed;
    Gone.Lrclib = lrclib::TServer{Closed.Base()};
  }
  TLrclibSearch NoServer(Gone, 187);
  Search(NoServer, "Blue Sky");
  EXPECT_EQ(NoServer.Status->text(),
            QString::fromStdString("Cannot reach " + Gone.Lrclib.Host() + ": connection refused"));
}

// The silent script never answers. Once the request has arrived, Cancel must reject the dialog,
// and destroying it must take under 100 ms, so closing cannot wait for the idle time-out.
TEST_F(LrclibGui, CancelDuringASlowAnswerClosesAtOnce) {
  Service.Script("/api/search", TScript::Silent());
  auto D = std::make_unique<TLrclibSearch>(Sources, 187);
  D->Title->setText("Blue Sky");
  D->show();
  D->SearchBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Service.RequestCount() == 1; }, 5000));
  // A short pause makes sure the dialog is still searching when Cancel is pressed.
  QTest::qWait(50);
  EXPECT_TRUE(D->Searching());
  EXPECT_FALSE(D->SearchBtn->isEnabled());
  QElapsedTimer T;
  T.start();
  D->CancelBtn->click();
  EXPECT_EQ(D->result(), QDialog::Rejected);
  D.reset();  // joins the worker
  EXPECT_LT(T.elapsed(), 100);
}

// The loop builds synced lyrics of at least 120000 characters, more than the tag's 99,999. Taking
// them shows exactly one error, leaves the dialog open and takes nothing. The short plain text can
// still be taken afterwards.
TEST_F(LrclibGui, LyricsLongerThanTheTagHoldsAreRefused) {
  std::string Long;
  for (int I = 0; Long.size() < 120000; ++I)
    Long += "[00:01.00] a line of the song, number " + std::to_string(I) + "\n";
  Service.Add({9, "Endless", "Red River", "", 187, false, "short", Long});
  TLrclibSearch D(Sources, 187);
  Search(D, "Endless");
  D.TakeSyncedBtn->click();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_TRUE(Fake.Messages[0].Text.startsWith("The lyrics of \"Endless\" by Red River take "));
  EXPECT_TRUE(Fake.Messages[0].Text.endsWith(" characters; the tag holds 99,999. Nothing was taken."));
  EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
  EXPECT_EQ(D.result(), 0);
  EXPECT_TRUE(D.LyricsLines.isEmpty());
  D.TakePlainBtn->click();
  EXPECT_EQ(D.LyricsLines, QStringList{"short"});
}

// ---- The command and its sources.

class LrclibCommand : public LrclibGui {
 protected:
  // The LRCLIB dialog searches and takes; the site's dialog is recorded.
  void AnswerDialogs(bool TakeSynced = true) {
    // Runs for each dialog the fake UI opens. For the LRCLIB dialog it records the opening fields,
    // then either switches source or searches and takes. For the site dialog it records the fields
    // and whether a source box exists. It then clears SwitchFromLrclib, so a return to LRCLIB
    // searches there instead of switching back again. Any other dialog is rejected.
    Fake.OnDialog = [this, TakeSynced](QDialog& Dlg) {
      if (auto* D = dynamic_cast<TLrclibSearch*>(&Dlg)) {
        Seen.push_back({"lrclib", D->Title->text(), D->Artist->text(), D->Album->text()});
        if (SwitchFromLrclib) return kSwitchSource;
        D->SearchBtn->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !D->Searching(); }, 10000));
        (TakeSynced ? D->TakeSyncedBtn : D->TakePlainBtn)->click();
        return D->result();
      }
      if (auto* G = dynamic_cast<TGetLyrics*>(&Dlg)) {
        Seen.push_back({"site", G->Title->text(), G->Artist->text(), G->Album->text()});
        SiteHadSourceBox = G->Source != nullptr;
        SwitchFromLrclib = false;
        return SwitchFromSite ? kSwitchSource : int(QDialog::Rejected);
      }
      return int(QDialog::Rejected);
    };
  }
  // One entry per dialog shown: its kind ("lrclib" or "site"), then the title, artist and album it
  // opened with.
  std::vector<QStringList> Seen;
  bool SwitchFromLrclib = false, SwitchFromSite = false, SiteHadSourceBox = false;
};

// Yes to the tag question returns the synced lines joined with a trailing newline, along with tags
// holding the record's album. Cancel to the question makes SearchLyrics return nothing. With empty
// fields the title comes from the file name "Blue Sky.mp3", and No leaves Tags empty.
TEST_F(LrclibCommand, TakesTheLyricsAndOnYesTheTags) {
  AnswerDialogs();
  Fake.Answers = {ui::TMsgResult::Yes};
  const auto R = SearchLyrics(nullptr, Sources, {"Blue Sky", "Red River", "", "/m/x.mp3", 187.0});
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0], (QStringList{"lrclib", "Blue Sky", "Red River", ""}));
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Lyrics, "[00:05]Boats\n[00:10]Sail\n");
  ASSERT_TRUE(R->Tags);
  EXPECT_EQ(R->Tags->Album, "First Light");
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text,
            "Import ID tags as well ?\nArtist :Red River\nTitle  :Blue Sky\nAlbum  :First Light");

  Fake.Answers = {ui::TMsgResult::Cancel};
  EXPECT_FALSE(SearchLyrics(nullptr, Sources, {"Blue Sky", "Red River", "", "/m/x.mp3", 187.0}));
  AnswerDialogs(false);
  Fake.Answers = {ui::TMsgResult::No};
  const auto Plain = SearchLyrics(nullptr, Sources, {"", "", "", "/m/Blue Sky.mp3", 187.0});
  ASSERT_TRUE(Plain);
  EXPECT_EQ(Seen.back(), (QStringList{"lrclib", "Blue Sky", "", ""})) << "the file's name without fields";
  EXPECT_FALSE(Plain->Tags);
}

// With no site set, the source box's second item is disabled and says so. With a site set,
// switching away from LRCLIB opens the site dialog with the same fields, album "Mine" included.
// That dialog rejects, so SearchLyrics returns nothing.
TEST_F(LrclibCommand, TheSourceBoxSwitchesWithTheFields) {
  // Without a site the choice is there but cannot be made.
  {
    TLrclibSearch D(Sources, 0);
    auto* Model = qobject_cast<QStandardItemModel*>(D.Source->model());
    ASSERT_TRUE(Model);
    EXPECT_FALSE(Model->item(1)->isEnabled());
    EXPECT_EQ(D.Source->itemText(1), "Lyrics site (none set in Preferences)");
  }
  Sources.Site = TLyricsSite{"http://lyrics.example.net"};
  AnswerDialogs();
  SwitchFromLrclib = true;
  EXPECT_FALSE(SearchLyrics(nullptr, Sources, {"Blue Sky", "Red River", "Mine", "/m/x.mp3", 187.0}));
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[1], (QStringList{"site", "Blue Sky", "Red River", "Mine"}));
  EXPECT_TRUE(SiteHadSourceBox);

  // A user who chose the site starts there, and may go to LRCLIB.
  Seen.clear();
  // Starting at the site, its switch leads to LRCLIB, which searches and takes; No to the tag
  // question still gives a result.
  Sources.Start = TLyricsSource::Site;
  SwitchFromSite = true;
  Fake.Answers = {ui::TMsgResult::No};
  ASSERT_TRUE(SearchLyrics(nullptr, Sources, {"Blue Sky", "Red River", "", "/m/x.mp3", 187.0}));
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0][0], "site");
  EXPECT_EQ(Seen[1][0], "lrclib");
  // The site's own command shows no source box.
  SwitchFromSite = false;
  // The site's own command opens the site dialog directly, so the callback records that it has no
  // source box.
  GetFromLyricsServer(nullptr, Sources, "Blue Sky", "", "", "/m/x.mp3");
  EXPECT_FALSE(SiteHadSourceBox);
}

// ---- Publishing.

TEST(LrclibPublishRefusal, WhatEveryTrackNeeds) {
  const QStringList Lines{"[00:01]x"};
  EXPECT_EQ(PublishRefusal({"T", "A", "B", 187, Lines}), "");
  // Every missing field is named in order, title, album and length here, while the artist is
  // present. Lines that are blank or only spaces count as empty lyrics.
  EXPECT_EQ(PublishRefusal({"", "A", "", 0, Lines}),
            "Publishing to LRCLIB needs the track's title, artist, album and length; this track has no title, "
            "album, length.");
  EXPECT_EQ(PublishRefusal({"T", "A", "B", 187, {"", " "}}), "The lyrics are empty: there is nothing to publish.");
}

class LrclibPublishGui : public LrclibGui {
 protected:
  // The lines cover a blank line, one line with two stamps, a padded text and a final stamp with
  // no text.
  const TPublishTrack Track{"Green Field",
                            "Red River",
                            "First Light",
                            203.4,
                            {"[00:03]Grass", "", "[00:07][00:20]Wind", "[00:09] Rain ", "[00:30]"}};
  // Presses Publish and waits until it ended.
  static void Publish(TLrclibPublish& D) {
    D.PublishBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !D.Publishing(); }, 20000));
  }
};

// [00:07][00:20]Wind becomes two lines in time order, stamps get two-digit fractions, text is
// trimmed and the empty final stamp is kept. The plain text keeps the blank line but drops the
// stamp-only line. 203.4 s shows as 3:23 and is sent as 203. The three seeded records plus the new
// one make four, after a challenge request and then the publish.
TEST_F(LrclibPublishGui, ShowsWhatIsSentAndPublishes) {
  Service.SetChallenge("", "00ff" + std::string(60, 'f'));
  TLrclibPublish D(Sources, Track);
  EXPECT_EQ(D.Title->text(), "Green Field");
  EXPECT_EQ(D.Length->text(), "3:23 (203 s)");
  EXPECT_EQ(D.Synced->toPlainText(),
            "[00:03.00] Grass\n[00:07.00] Wind\n[00:09.00] Rain\n[00:20.00] Wind\n[00:30.00] ");
  EXPECT_EQ(D.Plain->toPlainText(), "Grass\n\nWind\nRain");
  Publish(D);
  EXPECT_EQ(D.result(), QDialog::Accepted);
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "Published to LRCLIB: \"Green Field\" by Red River (First Light). Thank you!");
  const auto Records = Service.Records();
  ASSERT_EQ(Records.size(), 4u);
  EXPECT_EQ(Records.back().TrackName, "Green Field");
  EXPECT_EQ(Records.back().Duration, 203);
  EXPECT_EQ(Records.back().Synced, D.Synced->toPlainText().toStdString());
  EXPECT_EQ(Records.back().Plain, "Grass\n\nWind\nRain");
  const auto Log = Service.Requests();
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0].Path, "/api/request-challenge");
  EXPECT_EQ(Log[1].Path, "/api/publish");
}

// Both dialogs get the same challenge, so the second publish reuses a token the service already
// took. The refusal shows as an error message and in the status line, and the dialog stays open
// with Publish enabled.
TEST_F(LrclibPublishGui, ATokenUsedTwiceIsShownAndTheDialogStays) {
  Service.SetChallenge("samesame", "0fff" + std::string(60, 'f'));
  {
    TLrclibPublish First(Sources, Track);
    Publish(First);
    ASSERT_EQ(First.result(), QDialog::Accepted);
  }
  TLrclibPublish Second(Sources, Track);
  Publish(Second);
  ASSERT_EQ(Fake.Messages.size(), 2u);
  EXPECT_EQ(Fake.Messages[1].Text, "LRCLIB refused the lyrics: The provided publish token is incorrect");
  EXPECT_EQ(Fake.Messages[1].Kind, ui::TMsgKind::Error);
  EXPECT_EQ(Second.result(), 0) << "still open for another try";
  EXPECT_TRUE(Second.PublishBtn->isEnabled());
  EXPECT_EQ(Second.Status->text(), "LRCLIB refused the lyrics: The provided publish token is incorrect");
}

// With no stamp on any line, Publish shows one message and sends nothing. Once "Plain text only"
// is checked, Record() has no synced text and the publish goes through with only the plain lines.
TEST_F(LrclibPublishGui, WithoutStampsOnlyThePlainTextGoes) {
  TLrclibPublish D(Sources, {"T", "A", "B", 100, {"no", "stamps"}});
  D.PublishBtn->click();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text,
            "No line of the lyrics has a time stamp. Choose \"Plain text only\" to publish them without timing.");
  EXPECT_EQ(Service.RequestCount(), 0u) << "nothing sent";
  D.PlainOnly->setChecked(true);
  EXPECT_EQ(D.Record().Synced, "");
  Service.SetChallenge("", "0fff" + std::string(60, 'f'));
  Publish(D);
  EXPECT_EQ(D.result(), QDialog::Accepted);
  EXPECT_EQ(Service.Records().back().Synced, "");
  EXPECT_EQ(Service.Records().back().Plain, "no\nstamps");
}

// The test waits until the status shows the solving and the progress bar is visible. Cancel must
// reject at once, and destroying the dialog must take under 100 ms. Only the three seeded records
// remain and no message was shown.
TEST_F(LrclibPublishGui, CancelStopsTheSolving) {
  Service.SetChallenge("", std::string(64, '0'));  // never solved
  auto D = std::make_unique<TLrclibPublish>(Sources, Track);
  D->show();
  D->PublishBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return D->Status->text().startsWith("Solving the publish challenge:"); }, 5000));
  EXPECT_TRUE(D->Progress->isVisible());
  QElapsedTimer T;
  T.start();
  D->CancelBtn->click();
  EXPECT_EQ(D->result(), QDialog::Rejected);
  D.reset();  // joins the worker and its hashing threads
  EXPECT_LT(T.elapsed(), 100);
  EXPECT_EQ(Service.Records().size(), 3u);
  EXPECT_TRUE(Fake.Messages.empty());
}

}  // namespace
