// Playback through the window: the five buttons' messages, the length and
// position display and its timer, "Open &Playing mp3", the player's folder
// at start-up and the player quitting at shut-down. First against a
// recording player window, then through the real MPRIS adapter against a fake
// player on the test's private bus, a hung one included.
#include "synctest.h"

#include "controls/edit.h"
#include "fakempris.h"
#include "player/mprisbus.h"
#include "player/mpriswindow.h"
#include "player/playerstart.h"
#include "privatebus.h"

#include <QAction>
#include <QFileInfo>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

namespace {

using edtest::EditorTest;
using edtest::SyncTest;
using namespace winmsg;

const char* const kNotOpen = "Winamp not open !";
const char* const kNotFound = "Failed finding winamp playing file !";

// The messages that hand a file to a running player.
std::vector<TMsg> PlayMessages(const std::string& Name) {
  std::vector<TMsg> L{User(0, kWinampClearList)};
  for (char C : Name) L.push_back(User(static_cast<unsigned char>(C), kWinampAddChar));
  L.push_back(User(0, kWinampAddChar));
  L.push_back(User(0, kWinampStartPlay));
  return L;
}

TEST_F(SyncTest, PlaybackButtonsSendTheirMessages) {
  const QString Name = Path(QStringLiteral("a b \u00e9.mp3"));
  edtest::MakeTrack(Name);
  Start({Name});
  Form->Timer1->stop();
  Player.Log.clear();
  Form->BtnPlay->click();
  EXPECT_EQ(Player.Log, PlayMessages(QFile::encodeName(Name).toStdString()));
  const struct {
    QToolButton* Button;
    WPARAM Id;
  } Rows[] = {{Form->BtnPause, 40046}, {Form->btnStop, 40047}, {Form->btnPrev, 40044}, {Form->btnNext, 40048}};
  for (const auto& R : Rows) {
    Player.Log.clear();
    R.Button->click();
    EXPECT_EQ(Player.Log, std::vector<TMsg>{Command(R.Id)}) << R.Id;
  }
  EXPECT_TRUE(Fake.Messages.empty());

  // No player: the buttons send nothing and say nothing; play starts one
  // (here the launcher in the player's folder) with the file.
  Player.Present = false;
  Player.Log.clear();
  for (const auto& R : Rows) R.Button->click();
  WriteScript(WinampDir + "WINAMP.EXE");
  Form->BtnPlay->click();
  EXPECT_TRUE(Player.Log.empty());
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(Fake.Started,
            (std::vector<QStringList>{{QFile::decodeName(QByteArray::fromStdString(WinampDir)) + "WINAMP.EXE", Name}}));
}

TEST_F(SyncTest, PlayTakesTheNameAsShownUnlessItIsBlank) {
  TEditForm& F = Open();
  F.FileName->setText("   ");
  F.BtnPlayClick();
  EXPECT_TRUE(Player.Log.empty());
  // A Linux file name may end in a blank.
  F.FileName->setText("/music/song .mp3");
  F.BtnPlayClick();
  EXPECT_EQ(Player.Log, PlayMessages("/music/song .mp3"));
  // Without a track the buttons are off.
  Stop();
  Start();
  for (QToolButton* B : {Form->BtnPlay, Form->BtnPause, Form->btnStop, Form->btnPrev, Form->btnNext})
    EXPECT_FALSE(B->isEnabled()) << B->objectName().toStdString();
}

TEST_F(SyncTest, ShowTimesWritesLengthAndPosition) {
  const struct {
    const char* Row;
    bool Present;
    std::int32_t Len, Pos;
    const char *LenText, *PosText;
  } Rows[] = {
      {"playing", true, 7627, 61'234, "127:07", "01:01"}, {"no fractions", true, 30, 59'999, "00:30", "00:59"},
      {"nothing loaded", true, -1, 0, "00:-1", "00:00"},  {"just before the start", true, 30, -1'500, "00:30", "00:-1"},
      {"no player", false, 30, 5'000, "00:00", "00:00"},
  };
  TEditForm& F = Open();
  EXPECT_EQ(F.PlayLen->text(), "00:00");
  EXPECT_EQ(F.PlayOfs->text(), "00:00");
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Row);
    Player.Present = R.Present;
    LengthSec = R.Len;
    PositionMs = R.Pos;
    Player.Log.clear();
    F.ShowTimes();
    EXPECT_EQ(F.PlayLen->text(), R.LenText);
    EXPECT_EQ(F.PlayOfs->text(), R.PosText);
    EXPECT_EQ(F.LastPos, R.Present ? R.Pos / 1000 : 0);
    if (R.Present) {
      EXPECT_EQ(Player.Log, (std::vector<TMsg>{User(1, 105), User(0, 105)}));
    }
  }
  // The length label is written only when the length changes.
  Player.Present = true;
  F.ShowTimes();
  F.PlayLen->setText("x");
  F.ShowTimes();
  EXPECT_EQ(F.PlayLen->text(), "x");
  EXPECT_EQ(F.LastLen, 30);
}

TEST_F(SyncTest, TheTimerPollsThePlayerEverySecond) {
  LengthSec = 200;
  PositionMs = 61'234;
  Start();
  EXPECT_TRUE(Form->Timer1->isActive());
  EXPECT_EQ(Form->Timer1->interval(), 1000);
  EXPECT_TRUE(WaitFor([&] { return Form->PlayOfs->text() == "01:01"; }, 10'000));
  EXPECT_EQ(Form->PlayLen->text(), "03:20");
}

TEST_F(SyncTest, OpenPlayingAsksThePlayerForItsFile) {
  const QString Other = Path(QStringLiteral("other track.mp3"));
  edtest::MakeTrack(Other);
  TEditForm& F = Open();
  F.Modified = false;
  const std::string List = WinampFolder() + "WINAMP.M3U";

  Player.Present = false;
  F.OpenPlayingmp31->trigger();
  Player.Present = true;
  ListIndex = -1;
  F.OpenPlayingmp31->trigger();
  ListIndex = 0;
  F.OpenPlayingmp31->trigger();  // no playlist file
  WriteFile(List, "/m/a.mp3\n");
  ListIndex = 1;
  F.OpenPlayingmp31->trigger();  // no such line
  ASSERT_EQ(Fake.Messages.size(), 4u);
  EXPECT_EQ(Fake.Messages[0].Text, kNotOpen);
  for (int I = 1; I < 4; ++I) EXPECT_EQ(Fake.Messages[I].Text, kNotFound) << I;
  for (const auto& M : Fake.Messages) {
    EXPECT_EQ(M.Kind, ui::TMsgKind::Error);
    EXPECT_EQ(M.Buttons, ui::TMsgButtons::OK);
  }
  EXPECT_EQ(F.FileName->text(), Track());

  // The playing line is opened.
  Fake.Messages.clear();
  WriteFile(List, "/m/a.mp3\n" + QFile::encodeName(Other).toStdString() + "\n/m/c.mp3\n");
  Player.Log.clear();
  F.OpenPlayingmp31->trigger();
  EXPECT_EQ(Player.Log, std::vector<TMsg>{User(0, 120)});
  EXPECT_EQ(F.FileName->text(), Other);
  EXPECT_TRUE(F.Title->isEnabled());
  EXPECT_TRUE(Fake.Messages.empty());

  // A modified track asks first; Cancel asks nothing of the player.
  F.Lyrics->SetText("changed");
  Fake.Answers = {ui::TMsgResult::Cancel};
  Player.Log.clear();
  F.OpenPlayingmp31->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, "ID Tag or Lyrics of current Track changed ! Save ?");
  EXPECT_TRUE(Player.Log.empty());
  EXPECT_EQ(F.Lyrics->Text(), "changed");
}

// The player names the file: whatever it names, only a regular MPEG audio
// file is opened; anything else is refused with a message naming it.
TEST_F(SyncTest, OpenPlayingTakesOnlyAnMp3File) {
  TEditForm& F = Open();
  const std::string List = WinampFolder() + "WINAMP.M3U";
  const QString Fifo = Path(QStringLiteral("fifo.mp3"));
  ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  const QString Text = Path(QStringLiteral("notes.mp3"));
  edtest::WriteAll(Text, "not audio\n");
  const QString Missing = Path(QStringLiteral("gone.mp3"));
  const struct {
    const char* Row;
    QString Name;
    QString Message;
  } Rows[] = {
      {"a device", "/dev/zero", "/dev/zero is not an MP3 file !"},
      {"a FIFO", Fifo, Fifo + " is not an MP3 file !"},
      {"a folder", Path({}), Path({}) + " is not an MP3 file !"},
      {"text", Text, Text + " is not an MP3 file !"},
      {"a missing file", Missing, "Cannot open " + Missing + ": No such file or directory"},
  };
  ListIndex = 0;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Row);
    Fake.Messages.clear();
    WriteFile(List, QFile::encodeName(Row.Name).toStdString() + "\n");
    F.OpenPlayingmp31->trigger();
    ASSERT_EQ(Fake.Messages.size(), 1u);
    EXPECT_EQ(Fake.Messages[0].Text, Row.Message);
    EXPECT_EQ(Fake.Messages[0].Kind, ui::TMsgKind::Error);
    EXPECT_EQ(F.FileName->text(), Track()) << "the open track stays";
  }
  // /etc/shadow: text when it can be read, else it cannot be opened.
  Fake.Messages.clear();
  WriteFile(List, "/etc/shadow\n");
  F.OpenPlayingmp31->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_TRUE(Fake.Messages[0].Text.contains("/etc/shadow")) << Fake.Messages[0].Text.toStdString();
  EXPECT_EQ(F.FileName->text(), Track());

  // A track with an ID3v2 header and nothing else is taken.
  const QString Tagged = Path(QStringLiteral("id3v2 only.mp3"));
  edtest::WriteAll(Tagged, std::string("ID3\x03\0\0\0\0\0\x10", 10) + std::string(16, '\0'));
  Fake.Messages.clear();
  WriteFile(List, QFile::encodeName(Tagged).toStdString() + "\n");
  F.OpenPlayingmp31->trigger();
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(F.FileName->text(), Tagged);
}

TEST_F(SyncTest, PlayerFolderAtStartAndPlayerQuitAtExit) {
  Start();
  EXPECT_EQ(WinampDir, WinampFolder());
  struct stat St {};
  ASSERT_EQ(stat(WinampDir.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  // Nothing started here: nothing to close.
  player::SetStartedPlayerPid(0);
  Player.Log.clear();
  Stop();
  EXPECT_TRUE(Player.Log.empty());
  // A player started here quits with the editor.
  Start();
  player::SetStartedPlayerPid(4242);
  Player.Log.clear();
  Stop();
  player::SetStartedPlayerPid(0);
  EXPECT_EQ(Player.Log, (std::vector<TMsg>{{player::kWmClose, 0, 0}}));
}

// ---- Through the MPRIS adapter, against a fake player on the private bus.

class MprisSyncTest : public EditorTest {
 protected:
  QTemporaryDir Runtime;
  TEnvGuard RuntimeGuard{"XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path())};
  TWinampDirGuard DirGuard{WinampDir};
  std::unique_ptr<TFakeMpris> Player;
  std::unique_ptr<player::TMprisWindow> Window;
  TWindowClass* Old = nullptr;

  void SetUp() override {
    EditorTest::SetUp();
    if (!HavePrivateBus()) GTEST_SKIP() << "no private session bus (dbus-run-session missing)";
    Player = std::make_unique<TFakeMpris>(PrivateBusAddress(), "fake");
    ASSERT_TRUE(Player->Ready());
    Window = std::make_unique<player::TMprisWindow>(PrivateBusAddress());
    Old = SetWindowClass(kWinampClass, Window.get());
    player::SetStartedPlayerPid(0);
  }
  void TearDown() override {
    EditorTest::TearDown();
    if (Window) SetWindowClass(kWinampClass, Old);
  }

  QString Track() const { return Path(QStringLiteral("song #1.mp3")); }
  TEditForm& Open() {
    edtest::MakeTrack(Track());
    Start({Track()});
    Form->Timer1->stop();
    return *Form;
  }
  void SetPosition(qint64 Us) {
    TFakeMpris::TState S = Player->State();
    S.PositionUs = Us;
    Player->SetState(S);
  }
  int CallCount(const QString& Call) { return int(Player->Calls().count(Call)); }
};

TEST_F(MprisSyncTest, PlayShowOpenPlayingAndStop) {
  TEditForm& F = Open();
  F.BtnPlay->click();
  ASSERT_TRUE(SettlePlayer());
  const QString Uri = QUrl::fromLocalFile(Track()).toString(QUrl::FullyEncoded);
  const QStringList Calls = Player->Calls();
  ASSERT_TRUE(Calls.contains("OpenUri " + Uri)) << Calls.join(", ").toStdString();
  EXPECT_GT(Calls.indexOf("Play"), Calls.indexOf("OpenUri " + Uri));
  EXPECT_EQ(Player->State().Status, "Playing");

  SetPosition(12'400'000);
  ASSERT_TRUE(SettlePlayer());
  F.Lyrics->SetText("Hello");
  F.PastePlayTime1->trigger();
  EXPECT_EQ(F.Lyrics->Text(), "[00:12]Hello");
  EXPECT_EQ(F.PlayLen->text(), "00:30");

  // Another track is open; the player's file comes back.
  const QString Other = Path(QStringLiteral("other.mp3"));
  edtest::MakeTrack(Other);
  F.Modified = false;
  F.LoadTrack(Other);
  F.OpenPlayingmp31->trigger();
  EXPECT_EQ(F.FileName->text(), Track());
  EXPECT_TRUE(Fake.Messages.empty());

  F.btnStop->click();
  ASSERT_TRUE(SettlePlayer());
  F.ShowTimes();
  EXPECT_EQ(F.PlayOfs->text(), "00:00");
  EXPECT_EQ(F.PlayLen->text(), "00:00");
  F.OpenPlayingmp31->trigger();
  ASSERT_EQ(Fake.Messages.size(), 1u);
  EXPECT_EQ(Fake.Messages[0].Text, kNotFound) << "the player runs and plays nothing";
  Player.reset();
  ASSERT_TRUE(SettlePlayer());
  F.OpenPlayingmp31->trigger();
  ASSERT_EQ(Fake.Messages.size(), 2u);
  EXPECT_EQ(Fake.Messages[1].Text, kNotOpen);
}

// A player that stops answering never holds the window: stamps and the
// display take what it said last until its time is up, then 00:00; the
// buttons pressed meanwhile are not sent; once it answers, the display
// follows it again.
TEST_F(MprisSyncTest, AHungPlayerNeverHoldsTheWindowAndShowsZeroOnceItsTimeIsUp) {
  TEditForm& F = Open();
  F.BtnPlay->click();
  ASSERT_TRUE(SettlePlayer());
  TFakeMpris::TState S = Player->State();
  S.Status = "Paused";
  S.PositionUs = 12'000'000;
  Player->SetState(S);
  ASSERT_TRUE(SettlePlayer());
  F.ShowTimes();
  ASSERT_EQ(F.PlayOfs->text(), "00:12");
  F.Lyrics->SetText("one\r\ntwo");
  F.Lyrics->SetSelStart(0);

  Player->Hang();
  Player->ClearCalls();
  F.PastePlayTime1->trigger();
  F.BtnPause->click();
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"[00:12]one", "two"})) << "the last known position, at once";
  // The timer goes on ticking while its time runs out.
  EXPECT_TRUE(WaitFor(
      [&] {
        F.Timer1Timer();
        return F.PlayOfs->text() == "00:00";
      },
      player::kPlayerCallTimeoutMs + 2000));
  EXPECT_EQ(F.PlayLen->text(), "00:00");
  F.PastePlayTime1->trigger();
  F.BtnPause->click();
  EXPECT_EQ(F.Lyrics->Lines(), (QStringList{"[00:12]one", "[00:00]two"}));

  Player->Release();
  // It answers again: the display follows it.
  EXPECT_TRUE(WaitFor(
      [&] {
        F.ShowTimes();
        return F.PlayOfs->text() == "00:12";
      },
      10'000));
  const QStringList Calls = Player->Calls();
  EXPECT_FALSE(Calls.contains("Pause") || Calls.contains("Play"))
      << "no button pressed while it hung was sent: " << Calls.join(", ").toStdString();
}

}  // namespace
