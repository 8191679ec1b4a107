// The editor with the real mpv, headless, on the test's private bus: a
// generated 30-second track is played from the play button, a line is
// stamped while it plays, the pause freezes the position, "Open &Playing mp3"
// finds the track again, stop shows "00:00" and mpv ends with the editor.
// The playing line and sync from here follow mpv's position.
#include "editortest.h"
#include "playerutil.h"
#include "privatebus.h"

#include "controls/memo.h"
#include "editor/playingline.h"
#include "player/playerstart.h"

#include <QAction>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstdlib>

namespace {

// Deadlines are long: the machine may be busy. Waiting ends as soon as the
// condition holds.
constexpr int kLong = 20'000;

// "mm:ss" in seconds.
int Seconds(const QString& Text) {
  const QStringList Parts = Text.split(QLatin1Char(':'));
  return Parts.size() == 2 ? Parts[0].toInt() * 60 + Parts[1].toInt() : -1;
}

int32_t PlayerPositionMs() {
  int32_t Len = 0, Pos = 0;
  SettlePlayer();
  GetWinampTimes(Len, Pos);
  return Pos;
}

// The scripted desktop, except that programs really start (mpv must run).
struct TStartingUi : TFakeUi {
  bool StartProgramPid(const QString& Program, const QStringList& Args, qint64* Pid) override {
    Started.push_back(QStringList{Program} + Args);
    return ui::TQtProcessSeam().StartProgramPid(Program, Args, Pid);
  }
};

class EditorMpvTest : public edtest::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (QStandardPaths::findExecutable("mpv").isEmpty()) GTEST_SKIP() << "mpv is not installed";
    if (QStandardPaths::findExecutable("sox").isEmpty()) GTEST_SKIP() << "sox is not installed";
    ASSERT_TRUE(HavePrivateBus()) << "needs a private session bus";
    ASSERT_EQ(winmsg::WindowClass(kWinampClass), nullptr) << "the program's own player window is under test";
    if (!MakeTone(QFile::encodeName(Song).toStdString(), 30)) GTEST_SKIP() << "sox cannot write MP3";
    player::SetStartedPlayerPid(0);
  }
  void TearDown() override {
    EditorTest::TearDown();
    if (const qint64 Pid = player::StartedPlayerPid(); Pid > 0) kill(static_cast<pid_t>(Pid), SIGKILL);
    player::SetStartedPlayerPid(0);
  }

  QTemporaryDir Runtime;
  TEnvGuard RuntimeGuard{"XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path())};
  TWinampDirGuard DirGuard{WinampDir};
  // mpv reads its settings from here alone: silent even with a sound card.
  TEnvGuard MpvHome{"MPV_HOME", [this] {
                      WriteFile(QFile::encodeName(Runtime.path()).toStdString() + "/mpv.conf", "ao=null\n");
                      return QFile::encodeName(Runtime.path());
                    }()};
  QString Song = Path(QStringLiteral("e2e song.mp3"));
  TStartingUi Desktop;  // in place of the base's Fake
};

TEST_F(EditorMpvTest, PlayStampPauseOpenPlayingAndStop) {
  TEditForm& F = Start({Song});
  ASSERT_EQ(F.FileName->text(), Song);
  F.Lyrics->SetText("First line\r\nSecond line");
  F.Lyrics->SetSelStart(0);

  F.BtnPlay->click();
  ASSERT_EQ(Desktop.Started.size(), 1u);
  EXPECT_TRUE(Desktop.Started[0].first().endsWith("mpv")) << Desktop.Started[0].join(' ').toStdString();
  // The timer follows mpv. About two seconds in: from the first second the
  // label shows on, it reads at most three.
  ASSERT_TRUE(WaitFor([&] { return Seconds(F.PlayOfs->text()) >= 1; }, kLong)) << "mpv does not play";
  const int Shown = Seconds(F.PlayOfs->text());
  EXPECT_GE(Shown, 1);
  EXPECT_LE(Shown, 3);
  EXPECT_EQ(F.PlayLen->text(), "00:30");

  F.PastePlayTime1->trigger();
  const QString Stamped = F.PlayOfs->text();
  EXPECT_EQ(F.Lyrics->Lines()[0], "[" + Stamped + "]First line");
  EXPECT_GE(Seconds(Stamped), Shown);
  EXPECT_LE(Seconds(Stamped), Shown + 2);
  EXPECT_EQ(F.Lyrics->SelStart(), 19) << "the caret waits on the next line";

  F.BtnPause->click();
  ASSERT_TRUE(WaitFor(
      [] {
        const int32_t Before = PlayerPositionMs();
        QThread::msleep(300);
        return std::abs(PlayerPositionMs() - Before) <= 20;
      },
      kLong))
      << "pause freezes the position";
  F.ShowTimes();
  const QString Paused = F.PlayOfs->text();
  QTest::qWait(1500);  // the timer ticks meanwhile
  EXPECT_EQ(F.PlayOfs->text(), Paused);

  // Another track is opened; the player's file comes back.
  const QString Other = Path(QStringLiteral("other.mp3"));
  edtest::MakeTrack(Other);
  Desktop.Answers = {ui::TMsgResult::No};
  Desktop.OpenNames = {Other};
  F.Open1->trigger();
  ASSERT_EQ(F.FileName->text(), Other);
  F.OpenPlayingmp31->trigger();
  EXPECT_EQ(F.FileName->text(), Song);
  ASSERT_EQ(Desktop.Messages.size(), 1u) << "only the save question";

  F.btnStop->click();
  EXPECT_TRUE(WaitFor([&] { return F.PlayOfs->text() == "00:00"; }, kLong));

  // The mpv the editor started ends with it.
  Stop();
  EXPECT_TRUE(WaitFor([] { return !FindWinamp(); }, kLong));
}

TEST_F(EditorMpvTest, PlayingLineAndSyncFromHereFollowMpv) {
  TEditForm& F = Start({Song});
  // Two lines at the start, then lines stamped as if the intro were 40 s long.
  auto Stamp = [](int S) { return QString("[%1:%2]").arg(S / 60, 2, 10, QChar('0')).arg(S % 60, 2, 10, QChar('0')); };
  QStringList Lines{Stamp(0) + "line 0", Stamp(1) + "line 1"};
  for (int I = 2; I < 30; ++I) Lines << Stamp(40 + I) + QString("line %1").arg(I);
  F.Lyrics->SetLines(Lines);
  F.Timer1->stop();  // the test ticks itself, so tick and check see one position
  F.BtnPlay->click();
  ASSERT_TRUE(WaitFor(
      [&] {
        F.Timer1Timer();
        return F.LastPos >= 2;
      },
      kLong))
      << "mpv does not play";
  EXPECT_EQ(F.PlayingLine->Line(), 1) << "the latest stamp at or before the position";
  EXPECT_EQ(F.Lyrics->extraSelections().size(), 1);
  EXPECT_TRUE(F.SyncFromHere1->isEnabled());

  // Line 2 is sung now: it and every line after it move by the difference.
  F.Lyrics->SetSelStart(int(Lines[0].size() + Lines[1].size()) + 4 + 3);
  F.SyncFromHere1->trigger();
  const int Now = Seconds(F.PlayOfs->text());
  ASSERT_GE(Now, 2);
  EXPECT_EQ(F.Lyrics->Lines()[2], Stamp(Now) + "line 2");
  EXPECT_EQ(F.Lyrics->Lines()[29], Stamp(Now + 27) + "line 29");
  EXPECT_EQ(F.Lyrics->Lines()[1], Lines[1]);
  ASSERT_TRUE(WaitFor(
      [&] {
        F.Timer1Timer();
        return F.LastPos >= Now + 1;
      },
      kLong));
  EXPECT_EQ(F.PlayingLine->Line(), F.LastPos - Now + 2) << "the band follows the synced stamps";

  Stop();
  EXPECT_TRUE(WaitFor([] { return !FindWinamp(); }, kLong));
}

}  // namespace
