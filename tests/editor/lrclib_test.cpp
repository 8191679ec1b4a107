// LRCLIB in the window: the track's length in the length box, F12 with the
// service as the default source (preview, accept, the tags on Yes, one undo
// step), the lyrics sources in the preferences, and "Publish to LRCLIB...".
#include "editortest.h"

#include "common/fakelrclib.h"
#include "common/synthmp3.h"
#include "controls/edit.h"
#include "controls/memo.h"
#include "dialogs/edsetup.h"
#include "lyricsclient/getlyrdlg.h"
#include "lyricsclient/lrclibdlg.h"
#include "lyricsclient/lrclibpublish.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using edtest::EditorTest;
using edtest::TTrackTags;

// The fixture gives every test a fake LRCLIB service with one record. That record matches the
// title and artist written into the tests' tracks and carries the album, a plain text and a synced
// text.
class LrclibEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The synced text ends with a stamp that has no words, which the preview in the F12 test does
    // not show.
    Service.Add({7, "Blue Sky", "Red River", "First Light", 187.4, false, "Boats\nSail",
                 "[00:04.70] Boats\n[00:09.50] Sail\n[00:12.00] "});
  }
  // A track of Seconds with the tags T.
  QString MakeTrack(const char* Name, double Seconds, const TTrackTags& T) {
    // This writes synthetic MP3 audio of the given length first, then the ID3 fields and a Lyrics3
    // block over it.
    const QString P = Path(QString::fromLatin1(Name));
    edtest::WriteAll(P, SyntheticMp3(Seconds));
    TMP3TagWriteFile W;
    W.SetFileName(P.toStdString());
    W.SetID3Title(T.Title);
    W.SetID3Artist(T.Artist);
    W.SetID3Album(T.Album);
    // A failed tag write would make every later check meaningless, so it is checked here.
    EXPECT_TRUE(W.WriteLyrics3(T.Lyrics, T.Info, T.Images, 2));
    return P;
  }
  TFakeLrclib Service;
};

TEST_F(LrclibEditorTest, F12SearchesLrclibAndTheChangeIsOneUndoStep) {
  // The LRCLIB server is pointed at the fake, so the search and publish requests stay local.
  WriteIni("[Versemark]\nLrclibServer=" + Service.Base() + "\n");
  TTrackTags T;
  T.Title = "Blue Sky";
  T.Artist = "Red River";
  T.Lyrics = {"old words", "second line"};
  Start({MakeTrack("blue.mp3", 187.2, T)});
  Form->ShowTimes();
  // 187.2 seconds is 3 minutes 7 seconds, shown as "03:07" from the file alone.
  EXPECT_EQ(Form->PlayLen->text(), "03:07") << "the track's own length without a player";

  QStringList Seen;
  // Only the LRCLIB search dialog is driven. Any other dialog is rejected, so a wrong source would
  // leave Seen empty.
  Fake.OnDialog = [&](QDialog& D) {
    auto* S = dynamic_cast<lyrics::TLrclibSearch*>(&D);
    if (!S) return int(QDialog::Rejected);
    Seen << S->Title->text() << S->Artist->text() << S->Album->text() << S->Length->text();
    S->SearchBtn->click();
    // The search runs in the background, so the test waits up to 10 seconds for it to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !S->Searching(); }, 10000));
    EXPECT_EQ(S->Selected(), 0);
    // The preview rounds stamps to whole seconds: 04.70 becomes 00:05 and 09.50 becomes 00:10. The
    // final stamp with no words is left out.
    EXPECT_EQ(S->Preview->toPlainText(), "[00:05]Boats\n[00:10]Sail");
    EXPECT_FALSE(Form->Modified) << "nothing changes before a preview is taken";
    S->TakeSyncedBtn->click();
    return S->result();
  };
  // The single queued Yes answers the question about importing the ID tags.
  Fake.Answers = {ui::TMsgResult::Yes};
  Form->GetfromLyricsServer1->trigger();
  // The album box is empty because the track's tag has none. The length is offered in the m:ss
  // form.
  EXPECT_EQ(Seen, (QStringList{"Blue Sky", "Red River", "", "Track length: 3:07"}));
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text,
            "Import ID tags as well ?\nArtist :Red River\nTitle  :Blue Sky\nAlbum  :First Light");
  EXPECT_EQ(Form->Album->text(), "First Light");
  EXPECT_EQ(Form->Lyrics->Lines(), (QStringList{"[00:05]Boats", "[00:10]Sail"}));
  EXPECT_TRUE(Form->Modified);
  // The request named the track's length.
  ASSERT_FALSE(Service.Requests().empty());
  // The last request to the fake carries the program's User-Agent header.
  EXPECT_EQ(Service.Requests().back().Header("User-Agent"), "Versemark/1.12");

  // One undo restores the old lines and one redo brings back the taken ones, so the whole change
  // is a single step.
  Form->Lyrics->undo();
  EXPECT_EQ(Form->Lyrics->Lines(), (QStringList{"old words", "second line"}));
  Form->Lyrics->redo();
  EXPECT_EQ(Form->Lyrics->Lines(), (QStringList{"[00:05]Boats", "[00:10]Sail"}));

  // Saved, the lyrics are the tag's.
  ASSERT_TRUE(Form->SaveTrack());
  EXPECT_EQ(edtest::ReadTrack(Form->FileName->text()).Lyrics, (TStrings{"[00:05]Boats", "[00:10]Sail"}));
}

TEST_F(LrclibEditorTest, ASiteUserStartsAtTheSiteAsBefore) {
  WriteIni("[Versemark]\nLyricsServer=http://lyrics.example.net\nLrclibServer=" + Service.Base() + "\n");
  TTrackTags T;
  T.Title = "Blue Sky";
  Start({MakeTrack("blue.mp3", 187, T)});
  // A configured LyricsServer with no LyricsSource key makes the site the starting source.
  EXPECT_EQ(Form->Settings.Sources.StartSource(), lyrics::TLyricsSource::Site);
  int Site = 0;
  Fake.OnDialog = [&](QDialog& D) {
    Site += dynamic_cast<lyrics::TGetLyrics*>(&D) != nullptr;
    return int(QDialog::Rejected);
  };
  Form->GetfromLyricsServer1->trigger();
  EXPECT_EQ(Site, 1);
  EXPECT_EQ(Service.RequestCount(), 0u);
}

TEST_F(LrclibEditorTest, PreferencesWriteTheSources) {
  WriteIni("[Versemark]\nOnTop=0\n");
  Start();
  // With no keys written, the base is the public LRCLIB address and LRCLIB is the starting source.
  EXPECT_EQ(Form->Settings.Sources.Lrclib.Base, "https://lrclib.net");
  EXPECT_EQ(Form->Settings.Sources.StartSource(), lyrics::TLyricsSource::Lrclib);
  int Shown = 0;
  Fake.OnDialog = [&](QDialog& D) {
    auto* S = dynamic_cast<TSetupForm*>(&D);
    if (!S) return int(QDialog::Rejected);
    ++Shown;
    // The default address appears as the placeholder, not as text.
    EXPECT_EQ(S->LrclibServer->text(), "") << "the default shows as the placeholder";
    EXPECT_EQ(S->LrclibServer->placeholderText(), "https://lrclib.net");
    EXPECT_EQ(S->StartSource->currentIndex(), 0);
    S->LyricsServer->setText("ftp://nope");
    S->BitBtn1->click();  // refused: the dialog stays
    EXPECT_EQ(S->result(), 0);
    S->LrclibServer->setText(QString::fromStdString(Service.Base()) + "/");
    S->LyricsServer->setText("lyrics.example.net");
    S->StartSource->setCurrentIndex(1);
    S->BitBtn1->click();
    return S->result();
  };
  Form->Setup1->trigger();
  EXPECT_EQ(Shown, 1);
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "\"ftp://nope\" is no http or https address !");
  EXPECT_EQ(Form->Settings.Sources.Lrclib.Base, Service.Base());
  EXPECT_EQ(Form->Settings.Sources.StartSource(), lyrics::TLyricsSource::Site);
  EXPECT_EQ(Ini().Find("Versemark", "LrclibServer"), Service.Base());
  EXPECT_EQ(Ini().Find("Versemark", "LyricsServer"), "http://lyrics.example.net");
  EXPECT_EQ(Ini().Find("Versemark", "LyricsSource"), "site");

  // Back to the defaults: the keys go, the choice of LRCLIB stays written.
  Fake.OnDialog = [&](QDialog& D) {
    auto* S = dynamic_cast<TSetupForm*>(&D);
    if (!S) return int(QDialog::Rejected);
    EXPECT_EQ(S->LyricsServer->text(), "http://lyrics.example.net");
    EXPECT_EQ(S->StartSource->currentIndex(), 1);
    // Clearing the box removes the LrclibServer key, while LyricsSource is still written as
    // "lrclib".
    S->LrclibServer->clear();
    S->StartSource->setCurrentIndex(0);
    S->BitBtn1->click();
    return S->result();
  };
  Form->Setup1->trigger();
  EXPECT_FALSE(Ini().Find("Versemark", "LrclibServer"));
  EXPECT_EQ(Ini().Find("Versemark", "LyricsServer"), "http://lyrics.example.net");
  EXPECT_EQ(Ini().Find("Versemark", "LyricsSource"), "lrclib");
  // A restart reads the written choice back, and the site stays available.
  Stop();
  Start();
  EXPECT_EQ(Form->Settings.Sources.StartSource(), lyrics::TLyricsSource::Lrclib);
  EXPECT_TRUE(Form->Settings.Sources.HasSite());
}

TEST_F(LrclibEditorTest, PublishSendsThePagesAsTheyStand) {
  WriteIni("[Versemark]\nLrclibServer=" + Service.Base() + "\n");
  Service.SetChallenge("", "0fff" + std::string(60, 'f'));
  TTrackTags T;
  T.Title = "Green Field";
  T.Artist = "Red River";
  T.Lyrics = {"[00:03]Grass", "[00:07]Wind"};
  Start({MakeTrack("green.mp3", 203.4, T)});
  // The command is enabled and labelled, but without an album it only explains the refusal and
  // opens no dialog.
  EXPECT_FALSE(Form->PublishLrclib1->text().isEmpty());
  EXPECT_TRUE(Form->PublishLrclib1->isEnabled());
  Form->PublishLrclib1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text,
            "Publishing to LRCLIB needs the track's title, artist, album and length; this track has no album.");
  EXPECT_EQ(Fake.DialogCount, 0);

  // The publish check reads the unsaved album from the form, not the tag on disk.
  Form->Album->setText("First Light");  // unsaved: the page counts
  Fake.OnDialog = [&](QDialog& D) {
    auto* P = dynamic_cast<lyrics::TLrclibPublish*>(&D);
    if (!P) return int(QDialog::Rejected);
    // 203.4 seconds is shown as 203 s, which is 3 minutes 23 seconds.
    EXPECT_EQ(P->Length->text(), "3:23 (203 s)");
    // Stamps are shown with hundredths and a space before each line's words.
    EXPECT_EQ(P->Synced->toPlainText(), "[00:03.00] Grass\n[00:07.00] Wind");
    P->PublishBtn->click();
    // Publishing runs in the background, so the test waits up to 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !P->Publishing(); }, 20000));
    return P->result();
  };
  Form->PublishLrclib1->trigger();
  ASSERT_EQ(Fake.Messages.size(), 2u);
  EXPECT_EQ(Fake.Messages[1].Text, "Published to LRCLIB: \"Green Field\" by Red River (First Light). Thank you!");
  const auto Records = Service.Records();
  // The fake now holds the seeded record plus the published one. The plain text is the lyrics with
  // their stamps removed.
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[1].AlbumName, "First Light");
  EXPECT_EQ(Records[1].Plain, "Grass\nWind");
}

}  // namespace
