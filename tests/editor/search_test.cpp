// "Get from Internet Server" in the window: a search against a local HTTP
// server named by the settings file's LyricsServer key fills the lyrics and,
// on Yes, title, artist and album; the track becomes modified.
#include "editortest.h"

#include "controls/edit.h"
#include "controls/memo.h"
#include "lyricsclient/getlyrdlg.h"
#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/searchwait.h"
#include "lyricsclient/songsel.h"
#include "common/testserver.h"
#include "lyricsclient/wininet.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

namespace {

using edtest::EditorTest;
using edtest::TTrackTags;
using namespace std::chrono_literals;

// The server path requested by a search for the title Blue Sky. SetUp serves three result pages
// for it and one lyrics page.
const std::string kQuery = "/query/normal?song=Blue+Sky";
// The lyrics text the window should receive from the lyrics page, with newlines, a blank line and
// one entity kept as text.
const QString kLyrics =
    "First line of the song\n\nGreater  and less  gone\nA line with its break below\nNonbreaking\n&gt; keeps one\n"
    "Last line\n";

class SearchTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // TearDown sets both timeouts back to zero.
    lyrics::SetInternetTimeouts(2000ms, 300ms);
    Server.File(kQuery, "titles_p1.html");
    Server.File(kQuery + "&page=2", "titles_p2.html");
    Server.File(kQuery + "&page=3", "titles_p3.html");
    Server.File("/lyrics/101", "lyrics_101.html");
    // The settings file names the local server, so the search goes to it instead of the built-in
    // server.
    WriteIni("[Versemark]\nLyricsServer=" + Server.Base() + "\n");
  }
  void TearDown() override {
    EditorTest::TearDown();
    lyrics::SetInternetTimeouts(0ms, 0ms);
  }
  // The search dialog searches and the first title is taken; the question
  // is answered with Answer.
  void AnswerSearch(ui::TMsgResult Answer) {
    // Starting fields of each search dialog are recorded before RunSearch runs it. The title
    // picker is accepted at once, taking its current choice. Any other dialog is rejected.
    Fake.OnDialog = [this](QDialog& D) {
      if (auto* G = dynamic_cast<lyrics::TGetLyrics*>(&D)) {
        Searched.push_back({G->Title->text(), G->Artist->text(), G->Album->text()});
        return RunSearch(*G);
      }
      if (auto* S = dynamic_cast<lyrics::TSongSelect*>(&D)) {
        S->accept();
        return S->result();
      }
      return int(QDialog::Rejected);
    };
    Fake.Answers = {Answer};
  }

  TTestServer Server;
  std::vector<QStringList> Searched;  // title, artist, album the dialog started with
};

TEST_F(SearchTest, YesFillsTheLyricsAndTheTags) {
  // Empty fields: the search starts with the file's name.
  const QString Track = Path("Blue Sky.mp3");
  edtest::MakeTrack(Track);
  Start({Track});
  EXPECT_EQ(Form->Settings.Sources.Site.Base, Server.Base());
  EXPECT_FALSE(Form->Modified);
  AnswerSearch(ui::TMsgResult::Yes);
  Form->GetfromLyricsServer1->trigger();
  // Two dialogs ran: the search, then the picker for the titles.
  ASSERT_EQ(Fake.DialogCount, 2) << "the search and the title picker";
  ASSERT_EQ(Searched.size(), 1u);
  EXPECT_EQ(Searched[0], (QStringList{"Blue Sky", "", ""}));
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text,
            "Import ID tags as well ?\nArtist :Red River\nTitle  :Blue Sky\nAlbum  :First Light");
  EXPECT_EQ(Form->Title->text(), "Blue Sky");
  EXPECT_EQ(Form->Artist->text(), "Red River");
  EXPECT_EQ(Form->Album->text(), "First Light");
  // The lyrics page stores lines with CRLF, so the expected text has its newlines converted. The
  // seven lines match kLyrics.
  EXPECT_EQ(Form->Lyrics->Text(), QString(kLyrics).replace("\n", "\r\n"));
  EXPECT_EQ(Form->Lyrics->Lines().size(), 7);
  EXPECT_TRUE(Form->Modified);
  EXPECT_TRUE(Form->Save1->isEnabled());
  // The lyrics came in as one undo step.
  Form->Lyrics->undo();
  EXPECT_EQ(Form->Lyrics->Text(), "");
  Form->Lyrics->redo();
  EXPECT_EQ(Form->Lyrics->Text(), QString(kLyrics).replace("\n", "\r\n"));
  // Shut-down releases the internet library; the settings file keeps the key.
  EXPECT_TRUE(lyrics::WinInetBound());
  Stop();
  EXPECT_FALSE(lyrics::WinInetBound());
  EXPECT_EQ(Ini().Read("Versemark", "LyricsServer", "?"), Server.Base());
}

TEST_F(SearchTest, NoFillsTheLyricsOnlyAndCancelNothing) {
  const QString Track = Path("x.mp3");
  TTrackTags T;
  T.Title = "Blue Sky";
  T.Album = "Mine";
  T.Lyrics = {"old words"};
  edtest::MakeTrack(Track, &T);
  Start({Track});
  AnswerSearch(ui::TMsgResult::Cancel);
  // Cancel on the import question keeps the old lyrics and leaves the window unmodified. The
  // search began with the field values, including the album.
  Form->ServerBtn->click();
  ASSERT_EQ(Searched.size(), 1u);
  EXPECT_EQ(Searched[0], (QStringList{"Blue Sky", "", "Mine"})) << "the fields, not the file's name";
  EXPECT_EQ(Form->Lyrics->Text(), "old words");
  EXPECT_FALSE(Form->Modified);

  // With an album set, the query puts album before song, so these paths need their own pages. No
  // then fills only the lyrics and keeps title, artist and album.
  const std::string Mine = "/query/normal?album=Mine&song=Blue+Sky";
  Server.File(Mine, "titles_p1.html");
  Server.File(Mine + "&page=2", "titles_p2.html");
  Server.File(Mine + "&page=3", "titles_p3.html");
  AnswerSearch(ui::TMsgResult::No);
  Form->ServerBtn->click();
  EXPECT_EQ(Form->Lyrics->Lines().first(), "First line of the song");
  EXPECT_EQ(Form->Title->text(), "Blue Sky");
  EXPECT_EQ(Form->Artist->text(), "");
  EXPECT_EQ(Form->Album->text(), "Mine");
  EXPECT_TRUE(Form->Modified);
}

TEST_F(SearchTest, CancelWhileAPageTricklesChangesNothing) {
  const QString Track = Path("x.mp3");
  TTrackTags T;
  T.Title = "Blue Sky";
  T.Lyrics = {"old words"};
  edtest::MakeTrack(Track, &T);
  Start({Track});
  // Page 1 arrives over 1000 ms. The 10-second read timeout keeps that slow delivery from counting
  // as a stall.
  lyrics::SetInternetTimeouts(2000ms, 10s);  // the trickle is no stall
  Server.Trickle(kQuery, TTestServer::ReadPage("titles_p1.html"), 1000ms);
  bool Painted = false;
  Fake.OnDialog = [&](QDialog& D) {
    auto* G = dynamic_cast<lyrics::TGetLyrics*>(&D);
    if (!G) return int(QDialog::Rejected);
    G->show();
    G->GetLyricsBtn->click();
    // The window goes on while bytes come in; then the user cancels.
    Painted = QTest::qWaitFor([&] { return G->Status->text().startsWith("Getting page 1, "); }, 10000);
    // BitBtn3 cancels while page 1 is still arriving. Afterwards no message appears, only one
    // dialog ran and the pages are unchanged.
    G->BitBtn3->click();
    return G->result();
  };
  Form->GetfromLyricsServer1->trigger();
  EXPECT_TRUE(Painted);
  QTest::qWait(200);
  EXPECT_TRUE(Fake.Messages.empty()) << "no \"No Titles Found !\" afterwards";
  EXPECT_EQ(Fake.DialogCount, 1);
  EXPECT_EQ(Form->Lyrics->Text(), "old words");
  EXPECT_EQ(Form->Title->text(), "Blue Sky");
  EXPECT_FALSE(Form->Modified);
  // Waits for request 0 to end on the server, which must see the client close the connection.
  ASSERT_TRUE(Server.WaitForEnd(0, 5000ms));
  EXPECT_TRUE(Server.Requests()[0].ClientClosed) << "the request was aborted";
}

TEST(SearchServerKey, AbsentOrInvalidGivesTheBuiltInServer) {
  TFakeUi Fake;
  QTemporaryDir Dir;
  const QString Prog = Dir.path() + "/";
  // Both a missing LyricsServer key and an ftp URL leave the built-in server base.
  for (const char* Ini : {"[Versemark]\nOnTop=0\n", "[Versemark]\nLyricsServer=ftp://nope\n"}) {
    edtest::WriteAll(Prog + "PLUGIN.INI", Ini);
    TEditForm Form(Prog);
    EXPECT_EQ(Form.Settings.Sources.Site.Base, lyrics::kDefaultLyricsServerBase) << Ini;
  }
  // A first run writes the section's own keys only.
  QFile::remove(Prog + "PLUGIN.INI");
  { TEditForm Form(Prog); }
  // Without a settings file, constructing the form creates one, and it has no LyricsServer key.
  EXPECT_FALSE(TProfileText(edtest::ReadAll(Prog + "PLUGIN.INI")).Find("Versemark", "LyricsServer"));
}

}  // namespace
